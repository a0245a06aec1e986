#pragma once

#include "CaptureStream.h"

#include <memory>

namespace quillet {

class StreamMovieWriter;

// Hands the stream's samples of one type to the writer that made it, while
// that writer exists; afterwards samples are dropped.
class MovieStreamOutput final : public StreamOutput {
public:
    explicit MovieStreamOutput(std::weak_ptr<StreamMovieWriter> owner)
        : m_owner(std::move(owner)) {}

    void didOutputSample(CaptureStream& stream, const SampleBuffer& sample,
                         StreamOutputType type) override;

private:
    std::weak_ptr<StreamMovieWriter> m_owner;
};

} // namespace quillet
