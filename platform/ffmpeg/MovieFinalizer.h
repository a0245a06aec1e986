#pragma once

#include "base/MediaTime.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace quillet::ffmpeg {

// Which tracks of the recording file go into the finished movie, and how.
struct FinalTrack {
    int stream = 0;
    bool isDefault = false;
    // Encoder priming frames to take off an audio track's packet times.
    int primingFrames = 0;
};

struct FinalPlan {
    std::vector<FinalTrack> tracks;
    // The movie ends here (media time); later packets are dropped and the
    // last frame lasts until it.
    std::optional<MediaTime> end;
    // Packets in the kept tracks, to reserve the index up front.
    int64_t packets = 0;
    // The libavformat muxer of the finished file ("mp4" or "mov").
    const char* container = "mp4";
};

// Rewrites the fragmented recording at `recording` as an ordinary movie at
// `output` with its index before the media, so players start it without
// reading it all. The output is written beside it and renamed into place;
// on failure nothing at `output` changes. Throws Error.
void finalizeMovie(const QString& recording, const QString& output, const FinalPlan& plan);

} // namespace quillet::ffmpeg
