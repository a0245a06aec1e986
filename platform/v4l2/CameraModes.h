#pragma once

#include <QSize>
#include <cstdint>
#include <optional>
#include <vector>

namespace quillet::v4l2 {

// One way a V4L2 camera can stream: a pixel format (V4L2 fourcc), a size
// and a frame rate (rateNumerator / rateDenominator frames a second).
struct CameraMode {
    uint32_t pixelFormat = 0;
    int width = 0;
    int height = 0;
    int rateNumerator = 30;
    int rateDenominator = 1;

    double rate() const {
        return rateDenominator > 0 ? double(rateNumerator) / rateDenominator : 0;
    }
    bool operator==(const CameraMode&) const = default;
};

// Every mode the device node behind `fd` offers: each format, each size
// (for a size range, the one nearest `wanted`) and each frame rate (for a
// range, the one nearest `wantedRate`).
std::vector<CameraMode> listCameraModes(int fd, QSize wanted = {1280, 720}, double wantedRate = 30);

// The mode to open: the highest frame rate up to `wantedRate` (all from 80 %
// of it up counting the same), then the size
// nearest `wanted`, then a compressed format (MJPEG before H.264 before raw
// pictures: compressed ones go into clips as they are), then the rate
// nearest `wantedRate`. Only formats we can read take part.
std::optional<CameraMode> bestCameraMode(const std::vector<CameraMode>& modes,
                                         QSize wanted = {1280, 720}, double wantedRate = 30);

// libavdevice's name for the pixel format ("mjpeg", "yuyv422"), or null for
// one we cannot read.
const char* inputFormatName(uint32_t pixelFormat);

} // namespace quillet::v4l2
