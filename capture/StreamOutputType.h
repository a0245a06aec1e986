#pragma once

namespace quillet {

// The kinds of sample a capture stream delivers.
enum class StreamOutputType { screen, audio, microphone };

} // namespace quillet
