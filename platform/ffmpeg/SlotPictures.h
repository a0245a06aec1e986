#pragma once

#include "FFmpegHandles.h"
#include "TrimSpan.h"
#include "VideoDecoder.h"

namespace quillet::ffmpeg {

// A kept part of a movie as pictures on an even grid of `fps` slots from its
// start, each the picture the movie shows at the slot's time (a still
// screen's one picture again and again): what an overlay that moves on its
// own needs under it. Decodes on as the slots are asked for, in order.
// One thread.
class SlotPictures {
public:
    SlotPictures(VideoDecoder& decoder, const TrimSpan& span, int fps);

    int64_t count() const { return m_count; }
    // The slot's time from the part's start, in the track's time base.
    int64_t slotTime(int64_t slot) const;
    // Slot `slot`'s picture (slots asked for in rising order); null when the
    // movie has none by then. Throws Error.
    const AVFrame* at(int64_t slot);
    // The last at() gave a picture other than the one before it.
    bool fresh() const { return m_fresh; }

private:
    VideoDecoder& m_decoder;
    TrimSpan m_span;
    int m_fps;
    int64_t m_count = 0;
    FramePtr m_current;
    FramePtr m_ahead;
    bool m_haveCurrent = false;
    bool m_haveAhead = false;
    bool m_ended = false;
    bool m_fresh = false;
};

} // namespace quillet::ffmpeg
