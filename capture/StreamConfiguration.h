#pragma once

#include "base/MediaTime.h"

#include <QString>
#include <optional>

namespace quillet {

// How a capture stream delivers its samples. The stream's pixel size is exact:
// frames are scaled when the source differs.
struct StreamConfiguration {
    int width = 0;
    int height = 0;
    MediaTime minimumFrameInterval = MediaTime(1, 60);
    bool showsCursor = true;
    bool ignoreShadowsSingleWindow = false;
    bool includeChildWindows = true;
    bool capturesAudio = false;
    bool excludesCurrentProcessAudio = false;
    bool captureMicrophone = false;
    // Unset means the default source.
    std::optional<QString> microphoneCaptureDeviceID;
    int sampleRate = 48000;
    int channelCount = 2;
    // The recording is paused: the screen is neither read nor delivered
    // until it is resumed, and the first frame after is complete.
    bool paused = false;

    bool operator==(const StreamConfiguration&) const = default;
};

} // namespace quillet
