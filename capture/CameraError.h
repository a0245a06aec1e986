#pragma once

#include "base/Error.h"

#include <QCoreApplication>
#include <QString>

namespace quillet {

// Why a camera could not be used or stopped working. The camera services
// fail with Error values of the domain "Camera" and one of these codes; each
// description is the sentence the user reads, so callers may show it as it
// is or choose their own words from the code.
enum class CameraErrorCode {
    // We may not open the device (EACCES, EPERM): "Camera permission was
    // denied." (While idle the recorder says "Allow Camera access in your
    // system settings." instead.)
    denied = 1,
    // The device is there but will not stream for us (busy elsewhere, no
    // usable picture format): "Camera is unavailable."
    unavailable = 2,
    // There is no such device (never was, or unplugged before it opened):
    // "No camera is connected."
    notConnected = 3,
    // A running device went away or stopped delivering pictures.
    disconnected = 4,
    // A clip ended without a single picture in it.
    noPicture = 5,
};

inline QString cameraErrorDomain() {
    return QStringLiteral("Camera");
}

inline Error cameraError(CameraErrorCode code) {
    QString text;
    switch (code) {
    case CameraErrorCode::denied:
        text = QCoreApplication::translate("CameraError", "Camera permission was denied.");
        break;
    case CameraErrorCode::unavailable:
        text = QCoreApplication::translate("CameraError", "Camera is unavailable.");
        break;
    case CameraErrorCode::notConnected:
        text = QCoreApplication::translate("CameraError", "No camera is connected.");
        break;
    case CameraErrorCode::disconnected:
        text =
            QCoreApplication::translate("CameraError", "The camera stopped delivering pictures.");
        break;
    case CameraErrorCode::noPicture:
        text = QCoreApplication::translate("CameraError", "The camera recorded no picture.");
        break;
    }
    return Error(cameraErrorDomain(), static_cast<int>(code), text);
}

inline bool isCameraError(const Error& error, CameraErrorCode code) {
    return error.domain() == cameraErrorDomain() && error.code() == static_cast<int>(code);
}

} // namespace quillet
