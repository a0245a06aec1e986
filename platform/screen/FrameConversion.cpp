/*
 * Fills a frame from the source pixels, row by row when the sizes match and through libyuv's
 * scaler otherwise, and sets the alpha of each pixel to 255.
 */
#include "FrameConversion.h"

#include <cstring>
#include <libyuv/scale_argb.h>

namespace quillet {

namespace {
// The top byte of each word is alpha: 0x00336699 becomes 0xff336699. Source and target may be the
// same row.
void makeOpaque(const uint8_t* source, uint8_t* target, int width) {
    const auto* s = reinterpret_cast<const uint32_t*>(source);
    auto* t = reinterpret_cast<uint32_t*>(target);
    for (int x = 0; x < width; ++x) {
        t[x] = s[x] | 0xff000000u;
    }
}
} // namespace

void convertFrame(const uint8_t* source, int sourceStride, int sourceWidth, int sourceHeight,
                  PixelBuffer& frame) {
    if (sourceWidth == frame.width() && sourceHeight == frame.height()) {
        // Row by row, because the two strides may differ.
        for (int y = 0; y < sourceHeight; ++y) {
            makeOpaque(source + size_t(y) * sourceStride, frame.row(y), sourceWidth);
        }
        return;
    }
    libyuv::ARGBScale(source, sourceStride, sourceWidth, sourceHeight, frame.data(), frame.stride(),
                      frame.width(), frame.height(), libyuv::kFilterBox);
    for (int y = 0; y < frame.height(); ++y) {
        makeOpaque(frame.row(y), frame.row(y), frame.width());
    }
}

} // namespace quillet
