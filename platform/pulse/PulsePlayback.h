#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <pulse/simple.h>

namespace quillet::pulse {

// A playback stream of 16-bit stereo at 48 kHz to the default sink, with a
// short buffer so that a stop is heard at once. One thread at a time:
// write() blocks while the buffer is full.
class PulsePlayback {
public:
    // Throws Error when the sound server cannot be reached.
    PulsePlayback();

    // Interleaved samples. Throws Error when the server went away.
    void write(const int16_t* samples, size_t count);
    // Waits until what was written has been heard.
    void drain();

private:
    struct Free {
        void operator()(pa_simple* stream) const noexcept { pa_simple_free(stream); }
    };
    std::unique_ptr<pa_simple, Free> m_stream;
};

} // namespace quillet::pulse
