#pragma once

#include "capture/FinishedMovie.h"

#include <QSize>
#include <QString>
#include <optional>
#include <stop_token>

namespace quillet::ffmpeg {

class InputOverlayRenderer;

// How a GIF is quantised, with libavfilter's palettegen and paletteuse.
struct GifSettings {
    // One palette is made for the whole file from every picture, each
    // counted as often as the GIF shows it. The pictures, scaled, are held
    // in memory (as RGB) until it is made when they fit in this much;
    // otherwise they are decoded and scaled a second time to be mapped,
    // which takes about a third longer. 0: an eighth of the machine's memory,
    // from 256 MiB to 1 GiB (a 30-second clip 960 wide fits in 1 GiB).
    int64_t paletteBytes = 0;
    // paletteuse's dithering.
    const char* dither = "sierra2_4a";
};

// The size of a GIF `width` wide (0: the movie's own) of a movie of `size`:
// never wider than the movie, the height in proportion and even.
QSize gifSize(QSize movie, int width);

// The kept part of one of our movies as a looping GIF at `fps` frames a
// second and `width` pixels wide: each slot shows the picture the movie shows
// then; a picture that lasts several slots is one GIF frame with a longer
// delay, and only what changed from the frame before is stored; an active
// `overlay` is drawn on each slot's picture. Runs on the
// calling thread and the decoder's. Throws Error; a cancellation once `stop`
// is requested.
void writeGif(const QString& source, const std::optional<MediaTimeRange>& trim, int fps, int width,
              const QString& destination, const GifSettings& settings,
              const FinishedMovie::Progress& progress, std::stop_token stop,
              InputOverlayRenderer* overlay = nullptr);

} // namespace quillet::ffmpeg
