#pragma once

#include "VideoDecoder.h"
#include "capture/MediaComposition.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace quillet::ffmpeg {

// Which pictures of a track a trim keeps: the one shown at the trim's start
// (which may have appeared before it) up to the last one that appears before
// its end. Times are in the track's time base.
struct TrimSpan {
    int64_t start = 0;
    int64_t end = 0;
    // Pictures [first, last) of the track's list are kept.
    size_t first = 0;
    size_t last = 0;
    // The first key picture after `first` that is kept, or `last`: from it on
    // the pictures can be copied as they are.
    size_t nextKey = 0;

    int64_t length() const { return end - start; }
};

// The span of `trim` (the whole track when absent) over `pictures` (in
// presentation order) of a track that ends at `trackEnd`; a trim reaching
// past the end stops there. Throws Error when it keeps no picture.
TrimSpan trimSpan(const std::vector<IndexedPicture>& pictures, AVRational timeBase,
                  const std::optional<MediaTimeRange>& trim, int64_t trackEnd);

// Where a track of `decoder`'s movie ends, in its time base: its stated
// duration, else its last picture's time plus a frame.
int64_t trackEnd(const VideoDecoder& decoder);

} // namespace quillet::ffmpeg
