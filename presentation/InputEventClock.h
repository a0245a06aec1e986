#pragma once

#include <cstdint>
#include <optional>

namespace quillet {

// Turns the timestamps of input events into host time (HostClock seconds).
// Qt's QInputEvent::timestamp() counts milliseconds of the window system's
// own clock: on X11 the server's time, 32 bits wide and not CLOCK_MONOTONIC
// by contract. An event is delivered after it happened, so the host time at
// delivery minus the event's time is never below the true offset between
// the clocks; the smallest difference seen so far is the estimate, and an
// event's host time is its own time plus that offset, never later than its
// delivery. So events that queued up while the main thread was busy keep
// their spacing. Owned by the overlay, on the main thread.
class InputEventClock {
public:
    // `milliseconds` is the event's timestamp (0 when unknown), `delivered`
    // the host time it arrived at.
    double hostTime(uint64_t milliseconds, double delivered);

private:
    std::optional<double> m_offset;
    uint64_t m_last = 0;
};

} // namespace quillet
