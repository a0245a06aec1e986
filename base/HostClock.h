#pragma once

#include <ctime>

namespace quillet {

// The one clock of capture, input events and the drawing clock: seconds of
// CLOCK_MONOTONIC, so every timestamp in a recording compares directly.
struct HostClock {
    static double now() {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
    }
};

} // namespace quillet
