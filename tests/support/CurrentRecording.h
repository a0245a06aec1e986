#pragma once

#include "recorder/Recorder.h"
#include "recorder/Recording.h"

namespace quillet {

// For tests: what the recorder's current recording is made of; before the first
// capture, an empty recording's. Main thread only.
inline const Recording& recordingOf(const Recorder& recorder) {
    static const Recording none;
    const Recording* recording = recorder.currentRecording();
    return recording ? *recording : none;
}

} // namespace quillet
