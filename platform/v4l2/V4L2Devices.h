#pragma once

#include "capture/CaptureDevice.h"

#include <QString>
#include <vector>

namespace quillet::v4l2 {

// The video capture devices under `devices` (/dev), in the order of their
// node numbers. The unique id is the device's /dev/v4l/by-id name when udev
// made one, else "v4l2:" plus its bus info (or node name); the name is the
// driver's card name.
std::vector<CaptureDevice> cameras(const QString& devices = QStringLiteral("/dev"));

// The same list with the device node that stands for each camera.
struct V4L2Camera {
    CaptureDevice device;
    QString node;
};
std::vector<V4L2Camera> cameraNodes(const QString& devices = QStringLiteral("/dev"));

enum class CameraAccess { granted, denied, noCamera };

// Whether a camera can be opened: denied when every capture device refuses
// us (EACCES or EPERM).
CameraAccess cameraAccess(const QString& devices = QStringLiteral("/dev"));

} // namespace quillet::v4l2
