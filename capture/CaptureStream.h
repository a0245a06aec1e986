#pragma once

#include "SampleBuffer.h"
#include "StreamConfiguration.h"
#include "StreamOutputType.h"
#include "base/Error.h"
#include "base/SerialQueue.h"
#include "base/Task.h"

#include <memory>

namespace quillet {

class CaptureStream;

// Receives the samples of one output type, on the queue it was added with.
class StreamOutput {
public:
    virtual ~StreamOutput() = default;
    virtual void didOutputSample(CaptureStream& stream, const SampleBuffer& sample,
                                 StreamOutputType type) = 0;
};

// Told when a stream ends by itself (a closed window, a lost X connection, a
// vanished sound server). Called on any thread; must outlive the stream.
class StreamDelegate {
public:
    virtual ~StreamDelegate() = default;
    virtual void streamDidStopWithError(CaptureStream& stream, const Error& error) = 0;
};

// A running capture of one content filter: screen frames plus system audio and
// microphone as the configuration asks.
class CaptureStream {
public:
    virtual ~CaptureStream() = default;

    // Samples of that type are delivered on `queue` only. Throws Error when the
    // output cannot be added.
    virtual void addStreamOutput(std::shared_ptr<StreamOutput> output, StreamOutputType type,
                                 SerialQueue& queue) = 0;
    virtual Task<void> startCapture() = 0;
    virtual Task<void> stopCapture() = 0;
    // On success the new audio, microphone and cursor switches hold for the
    // samples that follow; on failure nothing changes.
    virtual Task<void> updateConfiguration(const StreamConfiguration& configuration) = 0;
};

} // namespace quillet
