/*
 * Locks the weak owner for each delivery, so the writer cannot be destroyed while consume runs.
 */
#include "MovieStreamOutput.h"

#include "StreamMovieWriter.h"

namespace quillet {

void MovieStreamOutput::didOutputSample(CaptureStream&, const SampleBuffer& sample,
                                        StreamOutputType type) {
    if (auto owner = m_owner.lock()) {
        owner->consume(sample, type);
    }
}

} // namespace quillet
