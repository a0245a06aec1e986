#include "CameraPlacement.h"

#include <algorithm>

namespace quillet {

namespace {
constexpr double kLargestSide = 0.45;
constexpr double kMargin = 0.015;
} // namespace

std::optional<CameraPlacement> cameraPlacement(const QRectF& bubble, const QRectF& capture,
                                               double time) {
    if (capture.width() <= 0 || capture.height() <= 0) {
        return std::nullopt;
    }
    const double w = std::min(bubble.width() / capture.width(), kLargestSide);
    const double h = std::min(bubble.height() / capture.height(), kLargestSide);
    // Raised first, then lowered: a bubble larger than the room left between
    // the margins ends up against the far margin.
    const double x = std::min(std::max((bubble.left() - capture.left()) / capture.width(), kMargin),
                              1 - kMargin - w);
    const double y = std::min(std::max((bubble.top() - capture.top()) / capture.height(), kMargin),
                              1 - kMargin - h);
    return CameraPlacement{time, QRectF(x, y, w, h)};
}

} // namespace quillet
