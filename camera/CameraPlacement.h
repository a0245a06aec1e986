#pragma once

#include <QRectF>

namespace quillet {

// Where the camera bubble sat over the captured area from `time` (media
// seconds) on, normalised to that area with the origin at its top left.
struct CameraPlacement {
    double time = 0;
    QRectF rect;

    bool operator==(const CameraPlacement&) const = default;
};

} // namespace quillet
