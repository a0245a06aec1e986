#pragma once

#include "FFmpegWriterOptions.h"
#include "capture/FinishedMovie.h"

#include <QString>
#include <optional>
#include <stop_token>

namespace quillet::ffmpeg {

class InputOverlayRenderer;

// How a WebM is encoded: VP9 by libvpx with row-based threads in
// constrained-quality mode under the recording's own bit rate (so it is no
// larger than the MP4 and as sharp), and the movie's default sound track
// (the mix) as Opus.
struct WebmSettings {
    // libvpx's quality level (lower is finer) and its speed step.
    int quality = 32;
    int speed = 5;
    // Threads for libvpx; 0 for every core the process may use.
    int threads = 0;
    int soundBitRate = 128000;
};

// The kept part of one of our movies as a WebM, every picture at its own
// time (the frame shown at the in-point at 0); with an active `overlay`, a
// picture every frame slot, drawn on. Runs on the calling thread
// and the codecs' threads. Throws Error; a cancellation once `stop` is
// requested.
void writeWebm(const QString& source, const std::optional<MediaTimeRange>& trim,
               const QString& destination, const WebmSettings& settings,
               const FinishedMovie::Progress& progress, std::stop_token stop,
               InputOverlayRenderer* overlay = nullptr);

// The libvpx bit rate cap of a WebM of a movie of that size and frame rate.
int64_t webmBitRate(int width, int height, int fps);

} // namespace quillet::ffmpeg
