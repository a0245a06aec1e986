#include "CameraPreviewScaler.h"

#include <algorithm>
#include <cmath>

namespace quillet::ffmpeg {

QRect aspectFillCrop(QSize source, QSize target) {
    if (source.isEmpty() || target.isEmpty()) {
        return {};
    }
    // Compare w/h ratios without rounding: source.w * target.h vs
    // target.w * source.h.
    const int64_t wide = int64_t(source.width()) * target.height();
    // For 1280x720 into 200x200, wide is 256000 and tall 144000, so the width shrinks to 144000 /
    // 200 = 720 and x becomes 280. Equal products leave the whole picture.
    const int64_t tall = int64_t(target.width()) * source.height();
    int width = source.width();
    int height = source.height();
    if (wide > tall) {
        width = static_cast<int>(std::lround(double(tall) / target.height()));
    } else if (wide < tall) {
        height = static_cast<int>(std::lround(double(wide) / target.width()));
    }
    // Rounds down to even but keeps at least 2; the min() in the result brings a source one pixel
    // wide back to 1.
    width = std::max(2, width & ~1);
    height = std::max(2, height & ~1);
    const int x = ((source.width() - width) / 2) & ~1;
    const int y = ((source.height() - height) / 2) & ~1;
    return QRect(x, y, std::min(width, source.width()), std::min(height, source.height()));
}

std::shared_ptr<PixelBuffer> CameraPreviewScaler::scale(const AVFrame& frame, QSize size) {
    const QRect crop = aspectFillCrop(QSize(frame.width, frame.height), size);
    if (crop.isEmpty()) {
        return nullptr;
    }
    if (!m_cropped) {
        m_cropped = makeFrame();
        if (!m_cropped) {
            return nullptr;
        }
    }
    // A second view of the same picture, its pointers moved to the crop.
    if (av_frame_ref(m_cropped.get(), &frame) < 0) {
        return nullptr;
    }
    m_cropped->crop_left = static_cast<size_t>(crop.x());
    m_cropped->crop_top = static_cast<size_t>(crop.y());
    m_cropped->crop_right = static_cast<size_t>(frame.width - crop.x() - crop.width());
    m_cropped->crop_bottom = static_cast<size_t>(frame.height - crop.y() - crop.height());
    std::shared_ptr<PixelBuffer> pixels;
    if (av_frame_apply_cropping(m_cropped.get(), AV_FRAME_CROP_UNALIGNED) >= 0) {
        const auto format = static_cast<AVPixelFormat>(m_cropped->format);
        // Fast bilinear is smooth enough for a picture a fifth of the
        // camera's size, and its horizontal pass is the cheapest one.
        m_scaler.reset(sws_getCachedContext(m_scaler.release(), m_cropped->width, m_cropped->height,
                                            format, size.width(), size.height(), AV_PIX_FMT_BGRA,
                                            SWS_FAST_BILINEAR, nullptr, nullptr, nullptr));
        if (m_scaler) {
            pixels = std::make_shared<PixelBuffer>(size.width(), size.height());
            uint8_t* planes[4] = {pixels->data(), nullptr, nullptr, nullptr};
            int strides[4] = {pixels->stride(), 0, 0, 0};
            // A picture the scaler refuses shows nothing rather than garbage.
            if (sws_scale(m_scaler.get(), m_cropped->data, m_cropped->linesize, 0,
                          m_cropped->height, planes, strides) < 0) {
                pixels.reset();
            }
        }
    }
    av_frame_unref(m_cropped.get());
    return pixels;
}

} // namespace quillet::ffmpeg
