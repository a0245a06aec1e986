#pragma once

#include <cstdint>

namespace quillet::ffmpeg {

// Where a gapless run of planar float audio goes, in order.
class AudioSink {
public:
    virtual ~AudioSink() = default;
    virtual void write(const float* const* planes, int frames) = 0;
    virtual void writeSilence(int64_t frames) = 0;
};

} // namespace quillet::ffmpeg
