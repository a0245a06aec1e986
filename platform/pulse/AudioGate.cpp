/*
 * Queues timed switches and cuts each block of sound into the stretches captured while open.
 */
#include "AudioGate.h"

#include <algorithm>
#include <cmath>

namespace quillet::pulse {

void AudioGate::set(bool open, double hostTime) {
    // A time earlier than the last switch is moved up to it, keeping the list sorted for pass().
    if (!m_switches.empty() && hostTime < m_switches.back().first) {
        hostTime = m_switches.back().first;
    }
    m_switches.emplace_back(hostTime, open);
}

std::vector<AudioGate::Range> AudioGate::pass(double start, int frames, int rate) {
    while (!m_switches.empty() && m_switches.front().first <= start) {
        m_open = m_switches.front().second;
        m_switches.erase(m_switches.begin());
    }
    std::vector<Range> ranges;
    bool open = m_open;
    int from = 0;
    for (const auto& [time, state] : m_switches) {
        // Rounded up to the first frame at or after the switch: 0.00101 s at 48000 Hz is 48.48, so
        // frame 49.
        const int at = std::clamp(static_cast<int>(std::ceil((time - start) * rate)), 0, frames);
        if (at >= frames) {
            break;
        }
        if (state != open) {
            if (open && at > from) {
                ranges.push_back({from, at - from});
            }
            open = state;
            from = at;
        }
    }
    if (open && frames > from) {
        ranges.push_back({from, frames - from});
    }
    return ranges;
}

} // namespace quillet::pulse
