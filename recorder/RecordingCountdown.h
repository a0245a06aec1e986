#pragma once

#include <functional>

namespace quillet {

// The countdown before a recording starts, shown over what will be recorded.
// The recorder makes one after the picker's answer and lets it go once it has
// answered; the interface layer provides the window. Main thread.
class RecordingCountdown {
public:
    virtual ~RecordingCountdown() = default;
    // Starts it; `done` is called once, with true when it reached zero and
    // is off the screen, false when it was cancelled.
    virtual void run(std::function<void(bool reachedZero)> done) = 0;
    virtual void cancel() = 0;
};

} // namespace quillet
