#pragma once

#include "InputTimeline.h"
#include "capture/InputOverlays.h"

#include <QSize>

namespace quillet {

// What a movie's input looks like drawn on it, for a picture of `frame`
// pixels (the timeline's positions are scaled to it): a ring at each press,
// a caption for each key combination (plain typed text joined into words
// where it was kept), held kHoldSeconds after the last key, and the zoom
// path. Pure; any thread, once the translations are installed.
class InputOverlayPlan {
public:
    static constexpr double kHoldSeconds = 1.5;

    static InputOverlays plan(const InputTimeline& timeline, QSize frame);
};

} // namespace quillet
