#include "PulsePlayback.h"

#include "PulseConnection.h"

#include <QCoreApplication>
#include <QString>
#include <pulse/error.h>

namespace quillet::pulse {

namespace {
constexpr int kRate = 48000;
constexpr int kChannels = 2;
// What the server holds ahead of what is heard.
constexpr int kBufferMilliseconds = 100;
} // namespace

PulsePlayback::PulsePlayback() {
    const pa_sample_spec format{PA_SAMPLE_S16LE, kRate, kChannels};
    pa_buffer_attr buffer{};
    buffer.maxlength = uint32_t(-1);
    buffer.tlength = uint32_t(kRate * kChannels * 2 * kBufferMilliseconds / 1000);
    buffer.prebuf = uint32_t(-1);
    buffer.minreq = uint32_t(-1);
    buffer.fragsize = uint32_t(-1);
    int error = 0;
    m_stream.reset(pa_simple_new(nullptr, "Quillet", PA_STREAM_PLAYBACK, nullptr,
                                 "Finish recording", &format, nullptr, &buffer, &error));
    if (!m_stream) {
        throw pulseError(
            QCoreApplication::translate("PulsePlayback", "Could not play the sound: %1")
                .arg(QString::fromUtf8(pa_strerror(error))));
    }
}

void PulsePlayback::write(const int16_t* samples, size_t count) {
    int error = 0;
    if (pa_simple_write(m_stream.get(), samples, count * sizeof(int16_t), &error) < 0) {
        throw pulseError(
            QCoreApplication::translate("PulsePlayback", "Could not play the sound: %1")
                .arg(QString::fromUtf8(pa_strerror(error))));
    }
}

void PulsePlayback::drain() {
    int error = 0;
    pa_simple_drain(m_stream.get(), &error);
}

} // namespace quillet::pulse
