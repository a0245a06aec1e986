#pragma once

#include <QString>

namespace quillet {

// One camera clip file of a window recording, placed on the screen movie's
// time line (media seconds).
struct RecordedCameraClip {
    QString url;
    double start = 0;
    double end = 0;

    bool operator==(const RecordedCameraClip&) const = default;
};

} // namespace quillet
