#pragma once

#include "capture/CaptureStream.h"

#include <memory>

namespace quillet::bench {

// Hands the writer's outputs to a real stream, the screen's through a
// `Counter` (a StreamOutput with an `inner` to pass every sample on to), so
// a benchmark sees what the stream delivered. Used on the thread that sets
// the stream up; the counter runs on the screen output's queue.
template <class Counter>
class ScreenTap : public CaptureStream {
public:
    CaptureStream& stream;
    std::shared_ptr<Counter> screen;
    explicit ScreenTap(CaptureStream& s)
        : stream(s) {}
    void addStreamOutput(std::shared_ptr<StreamOutput> output, StreamOutputType type,
                         SerialQueue& queue) override {
        if (type == StreamOutputType::screen) {
            screen = std::make_shared<Counter>();
            screen->inner = std::move(output);
            stream.addStreamOutput(screen, type, queue);
        } else {
            stream.addStreamOutput(std::move(output), type, queue);
        }
    }
    Task<void> startCapture() override { return stream.startCapture(); }
    Task<void> stopCapture() override { return stream.stopCapture(); }
    Task<void> updateConfiguration(const StreamConfiguration& c) override {
        return stream.updateConfiguration(c);
    }
};

} // namespace quillet::bench
