#pragma once

#include "FFmpegHandles.h"
#include "capture/PixelBuffer.h"

#include <QRect>
#include <QSize>
#include <memory>

namespace quillet::ffmpeg {

// The centred part of a `source` picture with the aspect ratio of `target`:
// what remains when the picture is scaled to cover the target and the
// overhang is cut off equally on both sides. Even offsets, so that chroma
// samples stay whole.
QRect aspectFillCrop(QSize source, QSize target);

// Turns decoded camera pictures into the bubble's small BGRA pictures in one
// pass of libswscale: cropped to the bubble's aspect, scaled down, converted.
// Used on one thread (the capture thread).
class CameraPreviewScaler {
public:
    // Null when the picture's format cannot be converted.
    std::shared_ptr<PixelBuffer> scale(const AVFrame& frame, QSize size);

private:
    SwsPtr m_scaler;
    FramePtr m_cropped;
};

} // namespace quillet::ffmpeg
