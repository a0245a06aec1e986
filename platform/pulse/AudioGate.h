#pragma once

#include <utility>
#include <vector>

namespace quillet::pulse {

// Lets sound through by the time it was captured, not the time it is read: a
// switch takes effect at its host time, so sound captured just before a
// switch-off (and read just after) still counts, and nothing captured before
// a switch-on does.
class AudioGate {
public:
    explicit AudioGate(bool open = false)
        : m_open(open) {}

    void set(bool open, double hostTime);

    struct Range {
        int offset = 0;
        int count = 0;
        bool operator==(const Range&) const = default;
    };
    // The stretches of `frames` frames from `start` on that were captured
    // while the gate was open.
    std::vector<Range> pass(double start, int frames, int rate);

private:
    bool m_open;                                     // before the first pending switch
    std::vector<std::pair<double, bool>> m_switches; // in time order
};

} // namespace quillet::pulse
