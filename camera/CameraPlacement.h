#pragma once

#include <QRectF>
#include <optional>

namespace quillet {

// Where the camera bubble sat over the captured area from `time` (media
// seconds) on, normalised to that area with the origin at its top left.
struct CameraPlacement {
    double time = 0;
    QRectF rect;

    bool operator==(const CameraPlacement&) const = default;
};

// The placement of a bubble with frame `bubble` over the capture rectangle
// `capture` (both in global coordinates, origin top left) at media time
// `time`. The bubble is pulled inside the captured area for the movie: each
// side at most 45 % of the area's, and at least 1.5 % of it from every edge.
// Nothing when the capture rectangle is empty.
std::optional<CameraPlacement> cameraPlacement(const QRectF& bubble, const QRectF& capture,
                                               double time);

} // namespace quillet
