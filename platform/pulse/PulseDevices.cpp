#include "PulseDevices.h"

#include "PulseConnection.h"
#include "PulseRecordStream.h"

#include <QCoreApplication>
#include <memory>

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

bool soundServerRunning() {
    try {
        PulseConnection connection;
        return true;
    } catch (const Error&) {
        return false;
    }
}

bool canRecord() {
    std::unique_ptr<PulseConnection> connection;
    try {
        connection = std::make_unique<PulseConnection>();
    } catch (const Error&) {
        // Nothing refused us: there is nobody to ask.
        throw pulseError(QCoreApplication::translate(
            "PulseDevices",
            "No sound server is running, so there is no microphone to record. Start PulseAudio "
            "or PipeWire's PulseAudio service and try again."));
    }
    try {
        PulseRecordStream probe(
            *connection, QString(), 48000, 1, "Access check", [](const float*, int, double) {},
            [](const QString&) {});
        return true;
    } catch (const Error&) {
        return false;
    }
}

} // namespace quillet::pulse
