#pragma once

namespace quillet {

// The small always-on-top indicator shown while recording. The recorder
// creates one when capture starts and closes it when the recording ends; the
// interface layer provides the window.
class RecordingIndicator {
public:
    virtual ~RecordingIndicator() = default;
    // Shown without taking focus, whether or not Quillet is active.
    virtual void orderFrontRegardless() = 0;
    virtual void close() = 0;
};

} // namespace quillet
