#pragma once

#include "annotations/AnnotationTimeline.h"
#include "camera/CameraPlacement.h"

#include <vector>

namespace quillet::bench {

// The window recording every export benchmark uses: a minute of a 1920x1080
// screen that sits still and now and then scrolls for a moment, a camera
// clip covering all of it, the bubble moving twice, and drawings: a pen
// stroke, an arrow or a rectangle every few seconds, each cleared again, and
// a laser for a while.
struct ExportScene {
    static constexpr int width = 1920;
    static constexpr int height = 1080;
    static constexpr int fps = 30;
    static constexpr double seconds = 60;

    // Whether the screen changes at frame n (of fps a second).
    static bool screenChanges(int n);

    static std::vector<CameraPlacement> placements();
    static AnnotationTimeline drawings();
};

} // namespace quillet::bench
