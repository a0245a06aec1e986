#pragma once

#include <vector>

namespace quillet {

// Interleaved 32-bit float samples as the sound server delivered them.
struct AudioBuffer {
    int sampleRate = 48000;
    int channels = 2;
    std::vector<float> samples; // frameCount() * channels values

    int frameCount() const {
        return channels > 0 ? static_cast<int>(samples.size()) / channels : 0;
    }
};

} // namespace quillet
