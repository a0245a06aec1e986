#pragma once

#include "FFmpegHandles.h"
#include "capture/PixelBuffer.h"

#include <QSize>
#include <memory>
#include <vector>

namespace quillet::ffmpeg {

// Turns decoded pictures of any pixel format into opaque BGRA, in the colour
// matrix and range the picture is tagged with. Untagged pictures are read as
// players read them: JPEG-range formats as BT.601 full range, others as
// BT.709 from 720 lines up and BT.601 below. The common camera and screen
// formats take libyuv's vector code, everything else libswscale. With a size
// to cover, a larger picture is first halved (by area) as often as it still
// covers it. One per thread.
class FrameToBgra {
public:
    // Throws Error when the picture cannot be converted.
    std::shared_ptr<PixelBuffer> convert(const AVFrame& frame, QSize cover = {});

    // The size a picture is delivered at for that cover size.
    static QSize deliveredSize(QSize picture, QSize cover);

private:
    // Scales the planes of a format libyuv converts into m_scaled.
    bool scaleDown(const AVFrame& source, QSize size, AVFrame& scaled);

    SwsPtr m_sws;
    std::vector<uint8_t> m_scaled;
};

} // namespace quillet::ffmpeg
