#pragma once

#include "capture/CaptureDevice.h"

#include <vector>

namespace quillet::pulse {

// The sources that are not monitors of a sink, in the server's order: id =
// source name, name = its description. Empty when no sound server answers.
// Blocks for a round trip or two.
std::vector<CaptureDevice> microphones();

// Whether a sound server answers at all. Blocks for a round trip; never on
// the main thread.
bool soundServerRunning();

// Whether the sound server lets us record: a stream on the default source
// starts. Throws Error when no sound server runs at all. Blocking; never on
// the main thread.
bool canRecord();

} // namespace quillet::pulse
