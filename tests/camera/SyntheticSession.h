#pragma once

#include "platform/v4l2/SyntheticCamera.h"
#include "platform/v4l2/V4L2CameraSession.h"

#include <memory>

namespace quillet::test {

// A session on the synthetic camera, made directly (no environment needed).
inline std::unique_ptr<v4l2::V4L2CameraSession>
syntheticSession(const v4l2::SyntheticCameraMode& mode, ffmpeg::CameraClipSettings settings = {}) {
    const std::string graph = v4l2::syntheticCameraGraph(mode);
    return std::make_unique<v4l2::V4L2CameraSession>(
        v4l2::syntheticCameraDevice(mode),
        [graph] {
            return v4l2::CameraSource{"lavfi", graph, {}};
        },
        std::move(settings));
}

} // namespace quillet::test
