#pragma once

#include <vector>

namespace quillet {

// Tells three quick taps of the tap key (Alt) apart from everything else
// typed: each tap shorter than 0.45 s, no other key or modifier joining it,
// the three releases within 1.4 s counted back from the last. A plain value,
// fed one keyboard event at a time by whoever owns it (the screenshot
// service, on the main thread).
struct AltTapRecognizer {
    static constexpr double longestTap = 0.45;
    static constexpr double sequenceWindow = 1.4;

    // Feeds one event: `alt`, the tap key is down after it;
    // `otherModifier`, Shift, Control or Super is down; `keyDown`, a key that
    // is no modifier went down. `time` is host time in seconds. True means
    // the third tap just ended: take the screenshot now.
    bool consume(bool alt, bool otherModifier, bool keyDown, double time);

    // Release times of the recent valid taps.
    std::vector<double> presses;
    // The tap key was down at the previous event.
    bool down = false;
    // When the current press of the tap key began.
    double started = 0;
    // The current press is still a candidate tap.
    bool clean = false;
};

} // namespace quillet
