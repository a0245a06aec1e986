#pragma once

namespace quillet {

// Status of a screen sample. Only complete frames carry pixels; idle means the
// content has not changed since the previous frame.
enum class FrameStatus : int {
    complete = 0,
    idle = 1,
    blank = 2,
    suspended = 3,
    started = 4,
    stopped = 5
};

} // namespace quillet
