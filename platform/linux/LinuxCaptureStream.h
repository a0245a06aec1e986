#pragma once

#include "capture/CaptureStream.h"
#include "capture/ContentFilter.h"

#include <memory>

namespace quillet {

// A capture stream on X11 and PulseAudio: a capture thread for the screen
// part and the sound server's thread for system audio and the microphone.
// Samples are posted to the queue their output was added with; the queue must
// outlive the capture (until stopCapture() has completed or the stream is
// destroyed). The delegate is told on one of those threads.
class LinuxCaptureStream : public CaptureStream {
public:
    // Main thread. Throws Error when the filter or the configuration cannot
    // be captured (no X11 session, no window, an empty picture).
    LinuxCaptureStream(const ContentFilter& filter, const StreamConfiguration& configuration,
                       StreamDelegate* delegate);
    // Stops the capture and waits for its threads (a frame at most).
    ~LinuxCaptureStream() override;

    void addStreamOutput(std::shared_ptr<StreamOutput> output, StreamOutputType type,
                         SerialQueue& queue) override;
    Task<void> startCapture() override;
    Task<void> stopCapture() override;
    Task<void> updateConfiguration(const StreamConfiguration& configuration) override;

    // Throws Error when the configuration cannot be captured.
    static void validate(const StreamConfiguration& configuration);

private:
    class Delivery;
    class Engine;
    std::shared_ptr<Delivery> m_delivery;
    std::shared_ptr<Engine> m_engine;
};

} // namespace quillet
