#pragma once

#include "capture/CaptureDevice.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>
#include <string>

namespace quillet::v4l2 {

// The camera of the test desktop: offered only while QUILLET_SYNTHETIC_CAMERA
// holds its size and rate ("1280x720@30"). It is libavdevice's lavfi input
// running a moving test pattern paced to real time, delivered as YUYV
// pictures like a webcam's, so it takes the same demuxing and decoding path
// as a real camera. Each picture carries its frame number (from 0 at each
// start) as a row of black and white cells near the top, readable after
// scaling and compression.
struct SyntheticCameraMode {
    QSize size;
    int rate = 30;
    bool operator==(const SyntheticCameraMode&) const = default;
};

inline constexpr const char* syntheticCameraVariable = "QUILLET_SYNTHETIC_CAMERA";
inline constexpr int syntheticCounterBits = 16;

std::optional<SyntheticCameraMode> parseSyntheticCamera(const QString& text);
std::optional<SyntheticCameraMode> syntheticCameraFromEnvironment();

// Named "Synthetic camera", with an id that says its mode.
CaptureDevice syntheticCameraDevice(const SyntheticCameraMode& mode);
std::optional<SyntheticCameraMode> syntheticCameraOf(const QString& uniqueID);

// The lavfi filter graph that makes the pictures.
std::string syntheticCameraGraph(const SyntheticCameraMode& mode);

// Where bit `bit` of the frame number lies in a picture of `frame` size:
// bit 0 leftmost, white for 1, on a black band; the cells span the middle
// 80 % of the width, so a picture cropped to 16:10 still shows them all.
QRect syntheticCounterCell(QSize frame, int bit);
// The frame number of a picture, from the brightness (0..255) at points of
// a picture of that size.
int readSyntheticCounter(QSize frame, const std::function<int(int x, int y)>& brightness);

} // namespace quillet::v4l2
