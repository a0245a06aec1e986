#include "CameraBubble.h"

#include <algorithm>
#include <cmath>
#include <libyuv/scale_argb.h>

namespace quillet {

QRectF CameraBubble::rectAt(const std::vector<CameraPlacement>& placements, double time) {
    for (size_t i = placements.size(); i-- > 0;) {
        if (placements[i].time <= time) {
            return placements[i].rect;
        }
    }
    return defaultRect();
}

QRectF CameraBubble::pixelRect(QRectF normalised, QSize frame) {
    const double w = frame.width();
    const double h = frame.height();
    // The placement's y runs down from the top of the captured area, as the
    // frame's rows do.
    return {normalised.x() * w, normalised.y() * h, normalised.width() * w,
            normalised.height() * h};
}

QRect CameraBubble::bounds(QRectF r, QSize frame) {
    if (!(r.width() > 0) || !(r.height() > 0) || !std::isfinite(r.x()) || !std::isfinite(r.y()) ||
        !std::isfinite(r.width()) || !std::isfinite(r.height())) {
        return {};
    }
    const double left = std::max(0.0, std::floor(r.left()));
    const double top = std::max(0.0, std::floor(r.top()));
    const double right = std::min(double(frame.width()), std::ceil(r.right()));
    const double bottom = std::min(double(frame.height()), std::ceil(r.bottom()));
    if (!(right > left) || !(bottom > top)) {
        return {};
    }
    return QRect(int(left), int(top), int(right - left), int(bottom - top));
}

void CameraBubble::paint(PixelBuffer& frame, const PixelBuffer& camera, QRectF r) {
    const int cw = camera.width();
    const int ch = camera.height();
    const QRect b = bounds(r, QSize(frame.width(), frame.height()));
    if (cw <= 0 || ch <= 0 || b.isEmpty()) {
        return;
    }
    // The camera picture scaled to fill the rectangle and centred on it: the
    // part that falls outside is cut away.
    const double s = std::max(r.width() / cw, r.height() / ch);
    const double left = r.center().x() - cw * s / 2;
    const double top = r.center().y() - ch * s / 2;
    // The camera pixels under the bubble's whole pixels, scaled to them by
    // area (libyuv's box filter: Qt's smooth scaling takes five times as
    // long, and this runs for every frame of the movie).
    const int u0 = std::clamp(int(std::floor((b.left() - left) / s)), 0, cw - 1);
    const int v0 = std::clamp(int(std::floor((b.top() - top) / s)), 0, ch - 1);
    const int u1 = std::clamp(int(std::ceil((b.right() + 1 - left) / s)), u0 + 1, cw);
    const int v1 = std::clamp(int(std::ceil((b.bottom() + 1 - top) / s)), v0 + 1, ch);
    PixelBuffer picture(b.width(), b.height());
    libyuv::ARGBScale(camera.data() + size_t(v0) * size_t(camera.stride()) + size_t(u0) * 4,
                      camera.stride(), u1 - u0, v1 - v0, picture.data(), picture.stride(),
                      b.width(), b.height(), libyuv::kFilterBox);

    // Coverage of the rounded rectangle at each pixel centre, from the
    // distance to its outline: exact along the straight edges, close along
    // the corners. Pixels wholly inside are copied; only those along the
    // outline are blended.
    const double cx = r.center().x();
    const double cy = r.center().y();
    const double radius = cornerRadius(r);
    const double innerX = r.width() / 2 - radius;
    const double innerY = r.height() / 2 - radius;
    for (int y = b.top(); y <= b.bottom(); ++y) {
        const double qy = std::fabs(y + 0.5 - cy) - innerY;
        auto* out = reinterpret_cast<uint32_t*>(frame.row(y)) + b.left();
        const auto* in = reinterpret_cast<const uint32_t*>(picture.row(y - b.top()));
        const auto coverage = [&](int i) {
            const double qx = std::fabs(b.left() + i + 0.5 - cx) - innerX;
            const double ox = std::max(qx, 0.0);
            const double oy = std::max(qy, 0.0);
            const double outside = (ox > 0 && oy > 0) ? std::sqrt(ox * ox + oy * oy) : ox + oy;
            return 0.5 - (outside + std::min(std::max(qx, qy), 0.0) - radius);
        };
        const auto blend = [&](int i, double c) {
            if (c <= 0) {
                return;
            }
            const uint32_t fg = in[i] | 0xff000000u;
            if (c >= 1) {
                out[i] = fg;
                return;
            }
            const uint32_t a = uint32_t(c * 255 + 0.5);
            const uint32_t bg = out[i];
            uint32_t mixed = 0xff000000u;
            for (int shift = 0; shift < 24; shift += 8) {
                const uint32_t f = (fg >> shift) & 0xff;
                const uint32_t g = (bg >> shift) & 0xff;
                mixed |= ((f * a + g * (255 - a) + 127) / 255) << shift;
            }
            out[i] = mixed;
        };
        // From each end towards the middle until a pixel is wholly inside;
        // the row is convex, so everything between is inside too.
        int from = 0;
        int to = b.width();
        for (; from < to; ++from) {
            const double c = coverage(from);
            if (c >= 1) {
                break;
            }
            blend(from, c);
        }
        for (; to > from; --to) {
            const double c = coverage(to - 1);
            if (c >= 1) {
                break;
            }
            blend(to - 1, c);
        }
        for (int i = from; i < to; ++i) {
            out[i] = in[i] | 0xff000000u;
        }
    }
}

} // namespace quillet
