#pragma once

#include <QString>

namespace quillet {

// A microphone or camera: a stable unique id and a name for people.
struct CaptureDevice {
    QString uniqueID;
    QString localizedName;

    bool operator==(const CaptureDevice&) const = default;
};

enum class MediaType { audio, video };

// Watches for devices coming and going; stops when destroyed.
class DeviceWatch {
public:
    virtual ~DeviceWatch() = default;
};

} // namespace quillet
