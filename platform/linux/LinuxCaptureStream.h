#pragma once

#include "capture/CaptureStream.h"
#include "capture/ScreenSource.h"

#include <memory>

namespace quillet {

// A capture stream of a Linux desktop: a screen source (X11, PipeWire) on
// its own thread and PulseAudio's thread for system audio and the
// microphone, delivered, paced and held back alike whatever the source.
// Samples are posted to the queue their output was added with; the queue must
// outlive the capture (until stopCapture() has completed or the stream is
// destroyed). The delegate is told on one of those threads.
class LinuxCaptureStream : public CaptureStream {
public:
    // Main thread. Throws Error when the configuration cannot be captured.
    LinuxCaptureStream(std::unique_ptr<ScreenSource> screen,
                       const StreamConfiguration& configuration, StreamDelegate* delegate);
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
