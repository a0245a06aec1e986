#pragma once

#include "CameraPlacement.h"
#include "capture/PixelBuffer.h"

#include <QRect>
#include <QRectF>
#include <QSize>
#include <algorithm>
#include <vector>

namespace quillet {

// The camera's bubble in a finished movie: where it sits at a moment and how
// the camera picture fills it. Stateless; safe on any thread.
class CameraBubble {
public:
    // Where the bubble sits when no placement applies: the lower right corner.
    static QRectF defaultRect() { return {0.73, 0.73, 0.24, 0.24}; }

    // The bubble's normalised rectangle at `time`: the last placement made at
    // or before it (of equal times, the later one), else defaultRect(). The
    // bubble jumps from one placement to the next; nothing is interpolated.
    static QRectF rectAt(const std::vector<CameraPlacement>& placements, double time);

    // The normalised rectangle in pixels of a frame of that size.
    static QRectF pixelRect(QRectF normalised, QSize frame);

    // One eighth of the rectangle's shorter side.
    static double cornerRadius(QRectF pixelRect) {
        return 0.125 * std::min(pixelRect.width(), pixelRect.height());
    }

    // The whole pixels the bubble may touch in a frame of that size.
    static QRect bounds(QRectF pixelRect, QSize frame);

    // Paints `camera` into `frame` at `pixelRect`: scaled to fill it (the
    // larger of the two scale factors, so nothing is letterboxed), centred,
    // cut to the rectangle with round corners, antialiased. Both buffers are
    // BGRA; the camera counts as opaque.
    static void paint(PixelBuffer& frame, const PixelBuffer& camera, QRectF pixelRect);
};

} // namespace quillet
