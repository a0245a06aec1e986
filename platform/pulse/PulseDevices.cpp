#include "PulseDevices.h"

#include "PulseConnection.h"
#include "PulseRecordStream.h"

namespace quillet::pulse {

std::vector<CaptureDevice> microphones() {
    std::vector<CaptureDevice> devices;
    try {
        PulseConnection connection;
        for (const auto& source : connection.sources()) {
            if (!source.isMonitor) {
                devices.push_back({source.name, source.description});
            }
        }
    } catch (const Error&) {
    }
    return devices;
}

bool canRecord() {
    try {
        PulseConnection connection;
        PulseRecordStream probe(
            connection, QString(), 48000, 1, "Access check", [](const float*, int, double) {},
            [](const QString&) {});
        return true;
    } catch (const Error&) {
        return false;
    }
}

} // namespace quillet::pulse
