#pragma once

#include "InputTimeline.h"
#include "capture/InputOverlays.h"

#include <QSize>

namespace quillet {

// Where the zoom that follows the clicks goes, worked out from the whole
// input timeline: a pure function, any thread.
//
// Each press draws the zoom to it: in at 2× (less, down to 1.5×, when the
// presses close together need more room to stay in view), eased over
// kEaseSeconds so it is in by the press, centred on the presses, the
// rectangle never leaving the frame. While the next press comes within
// kHoldSeconds and lies in the zoomed rectangle, it holds (widening a little
// when it must); a press elsewhere glides there; keys keep it held. After
// kHoldSeconds without input it eases back out to the whole frame. Where the
// desktop gives no clicks, a pointer that rests for kRestSeconds counts as a
// press.
class ZoomPlanner {
public:
    static constexpr double kEaseSeconds = 0.6;
    static constexpr double kHoldSeconds = 1.5;
    static constexpr double kRestSeconds = 0.5;
    // How far (pixels) a resting pointer may drift.
    static constexpr double kRestDistance = 8;
    static constexpr double kMaximumScale = 2.0;
    static constexpr double kMinimumScale = 1.5;
    // Presses keep this far (a share of the zoomed rectangle) inside its
    // edges.
    static constexpr double kMargin = 0.1;

    static ZoomPath plan(const InputTimeline& timeline, QSize frame);
};

} // namespace quillet
