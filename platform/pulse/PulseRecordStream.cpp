#include "PulseRecordStream.h"

#include "base/HostClock.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

namespace quillet::pulse {

namespace {
// Within this the stamps follow the sample count, corrected by a small part
// of the difference each time; beyond it (a cork, an overrun) they jump.
constexpr double resyncSeconds = 0.1;
constexpr double slewFactor = 0.05;
constexpr int fragmentMs = 10;
} // namespace

PulseRecordStream::PulseRecordStream(PulseConnection& connection, const QString& source, int rate,
                                     int channels, const char* name, Handler samples,
                                     FailureHandler failed)
    : m_connection(connection)
    , m_rate(rate)
    , m_channels(channels)
    , m_samples(std::move(samples))
    , m_failed(std::move(failed)) {
    const pa_sample_spec format{PA_SAMPLE_FLOAT32LE, static_cast<uint32_t>(rate),
                                static_cast<uint8_t>(channels)};
    if (!pa_sample_spec_valid(&format)) {
        throw pulseError(
            (channels == 1 ? QCoreApplication::translate("PulseRecordStream",
                                                         "%1 Hz with 1 channel cannot be recorded.")
                           : QCoreApplication::translate(
                                 "PulseRecordStream", "%1 Hz with %n channels cannot be recorded.",
                                 nullptr, channels))
                .arg(rate));
    }
    PulseConnection::Lock lock(connection);
    m_stream.reset(pa_stream_new(connection.context(), name, &format, nullptr));
    if (!m_stream) {
        throw pulseError(connection.lastError());
    }
    pa_stream_set_state_callback(m_stream.get(), &PulseRecordStream::stateChanged, this);
    pa_stream_set_read_callback(m_stream.get(), &PulseRecordStream::readable, this);
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<uint32_t>(-1);
    attributes.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(fragmentMs * 1000, &format));
    const QByteArray sourceName = source.toUtf8();
    const auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE);
    if (pa_stream_connect_record(m_stream.get(),
                                 source.isEmpty() ? nullptr : sourceName.constData(), &attributes,
                                 flags) < 0) {
        QString reason = connection.lastError();
        m_stream.reset(); // while the lock is held
        throw pulseError(reason);
    }
    for (;;) {
        pa_stream_state_t state = pa_stream_get_state(m_stream.get());
        if (state == PA_STREAM_READY) {
            m_recording = true;
            return;
        }
        if (!PA_STREAM_IS_GOOD(state) || !connection.isReady()) {
            QString reason = connection.lastError();
            m_stream.reset();
            throw pulseError(reason);
        }
        connection.wait();
    }
}

PulseRecordStream::~PulseRecordStream() {
    PulseConnection::Lock lock(m_connection);
    m_stream.reset();
}

void PulseRecordStream::cork(double from) {
    if (!m_corked && m_corkFrom < 0) {
        m_corkFrom = from;
    }
}

void PulseRecordStream::uncork() {
    m_corkFrom = -1;
    setCorked(false);
}

void PulseRecordStream::setCorked(bool corked) {
    if (m_stream && corked != m_corked) {
        m_corked = corked;
        PulseOperation done(pa_stream_cork(m_stream.get(), corked ? 1 : 0, nullptr, nullptr));
    }
}

void PulseRecordStream::stateChanged(pa_stream* stream, void* data) {
    auto* self = static_cast<PulseRecordStream*>(data);
    if (self->m_recording && !PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) {
        self->m_recording = false;
        self->m_failed(self->m_connection.lastError());
    }
    self->m_connection.signal();
}

void PulseRecordStream::readable(pa_stream* stream, size_t, void* data) {
    auto* self = static_cast<PulseRecordStream*>(data);
    const double now = HostClock::now();
    const size_t frameBytes = sizeof(float) * static_cast<size_t>(self->m_channels);
    // The first unread frame was captured as long ago as everything after it
    // takes to play, plus what the source still held then. The interpolated
    // stream latency is not used: a monitor source mixes in the sink's own
    // latency, which says when the sound will be heard, not when it was mixed.
    const double buffered =
        static_cast<double>(pa_stream_readable_size(stream) / frameBytes) / self->m_rate;
    double age = buffered;
    if (const pa_timing_info* timing = pa_stream_get_timing_info(stream)) {
        age += static_cast<double>(timing->source_usec + timing->transport_usec) * 1e-6;
    }
    double first = now - age;
    if (self->m_nextTime >= 0) {
        // Runs join up by their sample count; the stamps drift towards the
        // measured time slowly, and jump only after a real break.
        const double drift = first - self->m_nextTime;
        first = std::abs(drift) < resyncSeconds ? self->m_nextTime + drift * slewFactor : first;
    }
    // Never later than possible: what is read now was captured by now. A
    // switch taking effect now then cuts exactly where it should.
    first = std::min(first, now - buffered);
    int64_t done = 0;
    while (pa_stream_readable_size(stream) > 0) {
        const void* samples = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(stream, &samples, &bytes) < 0 || bytes == 0) {
            break;
        }
        const int frames = static_cast<int>(bytes / frameBytes);
        // A hole (no data) is time the server has nothing for.
        if (samples && frames > 0) {
            self->m_samples(static_cast<const float*>(samples), frames,
                            first + static_cast<double>(done) / self->m_rate);
        }
        done += frames;
        pa_stream_drop(stream);
    }
    self->m_nextTime = first + static_cast<double>(done) / self->m_rate;
    if (self->m_corkFrom >= 0 && self->m_nextTime >= self->m_corkFrom) {
        self->m_corkFrom = -1;
        self->setCorked(true);
    }
}

} // namespace quillet::pulse
