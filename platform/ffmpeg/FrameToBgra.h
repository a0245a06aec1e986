#pragma once

#include "FFmpegHandles.h"
#include "capture/PixelBuffer.h"

#include <memory>

namespace quillet::ffmpeg {

// Turns decoded pictures of any pixel format into opaque BGRA, in the colour
// matrix and range the picture is tagged with. Untagged pictures are read as
// players read them: JPEG-range formats as BT.601 full range, others as
// BT.709 from 720 lines up and BT.601 below. The common camera and screen
// formats take libyuv's vector code, everything else libswscale. One per
// thread.
class FrameToBgra {
public:
    // Throws Error when the picture cannot be converted.
    std::shared_ptr<PixelBuffer> convert(const AVFrame& frame);

private:
    SwsPtr m_sws;
};

} // namespace quillet::ffmpeg
