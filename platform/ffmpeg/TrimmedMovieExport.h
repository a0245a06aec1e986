#pragma once

#include "FFmpegWriterOptions.h"
#include "capture/FinishedMovie.h"

#include <QString>
#include <optional>
#include <stop_token>

namespace quillet::ffmpeg {

class InputOverlayRenderer;

// An MPEG-4 of part of one of our movies, cut at its pictures: the pictures
// from the one shown at the in-point to the next key picture are decoded and
// encoded again (as the movie writer encodes, so the movie's own stream
// headers still hold), the rest of the picture and every sound track are
// copied packet by packet, the sound cut to the sample by the file's edit
// list. A movie whose headers the encoder cannot match, or whose pictures
// are reordered, is encoded again whole instead; so is one with an active
// `overlay`, a picture every frame slot, drawn on. Runs on the calling thread
// (and the encoder's and decoder's threads). Throws Error; a cancellation
// once `stop` is requested.
void writeTrimmedMovie(const QString& source, const std::optional<MediaTimeRange>& trim,
                       const QString& destination, const FFmpegWriterOptions& options,
                       const FinishedMovie::Progress& progress, std::stop_token stop,
                       InputOverlayRenderer* overlay = nullptr);

} // namespace quillet::ffmpeg
