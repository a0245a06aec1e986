#include "PulseAudioCapture.h"

#include "base/HostClock.h"
#include "capture/StreamStop.h"

#include <QCoreApplication>

namespace quillet::pulse {

// The stream is declared last and so destroyed first, while the gate its callback uses still
// exists.
struct PulseAudioCapture::Source {
    StreamOutputType type = StreamOutputType::audio;
    AudioGate gate;
    std::unique_ptr<PulseRecordStream> stream;
};

PulseAudioCapture::PulseAudioCapture(SampleHandler samples, FailureHandler failed)
    : m_samples(std::move(samples))
    , m_failed(std::move(failed)) {}

PulseAudioCapture::~PulseAudioCapture() {
    stop();
}

// Only the first failure is passed on, even when both streams and the connection fail together.
void PulseAudioCapture::fail(const Error& error) {
    if (!m_reportedFailure.exchange(true)) {
        m_failed(error);
    }
}

std::unique_ptr<PulseAudioCapture::Source> PulseAudioCapture::open(StreamOutputType type,
                                                                   const QString& name,
                                                                   int channels,
                                                                   const SoundSettings& settings) {
    auto source = std::make_unique<Source>();
    source->type = type;
    Source* s = source.get();
    const bool system = type == StreamOutputType::audio;
    // Runs on the loop thread, possibly before `stream` below is set.
    auto deliver = [this, s, rate = settings.sampleRate,
                    count = channels](const float* samples, int frames, double hostTime) {
        for (const AudioGate::Range& range : s->gate.pass(hostTime, frames, rate)) {
            auto buffer = std::make_shared<AudioBuffer>();
            buffer->sampleRate = rate;
            buffer->channels = count;
            const float* from = samples + static_cast<size_t>(range.offset) * count;
            buffer->samples.assign(from, from + static_cast<size_t>(range.count) * count);
            SampleBuffer sample;
            sample.type = s->type;
            sample.presentationTime = MediaTime::fromSeconds(
                hostTime + static_cast<double>(range.offset) / rate, SampleBuffer::hostTimescale);
            sample.duration = MediaTime(range.count, rate);
            sample.decodeTime = MediaTime::invalid();
            sample.audio = std::move(buffer);
            m_samples(s->type, std::move(sample));
        }
    };
    // On the loop thread, under its lock. A stream ends with its server, and
    // then the server's end is the reason.
    auto failed = [this, system, connection = m_connection.get()](const QString& reason) {
        if (!connection->isReady()) {
            fail(streamStop(StreamStopCode::soundServerStopped));
            return;
        }
        fail(pulseError(system ? QCoreApplication::translate(
                                     "PulseAudioCapture", "The system audio recording stopped: %1.")
                                     .arg(reason)
                               : QCoreApplication::translate(
                                     "PulseAudioCapture", "The microphone recording stopped: %1.")
                                     .arg(reason)));
    };
    try {
        source->stream = std::make_unique<PulseRecordStream>(
            *m_connection, name, settings.sampleRate, channels,
            system ? "System audio" : "Microphone", deliver, failed);
    } catch (const Error& e) {
        if (system) {
            throw pulseError(QCoreApplication::translate("PulseAudioCapture",
                                                         "Could not record the system audio: %1.")
                                 .arg(e.description()));
        }
        if (name.isEmpty()) {
            throw pulseError(QCoreApplication::translate("PulseAudioCapture",
                                                         "Could not record the microphone: %1.")
                                 .arg(e.description()));
        }
        throw pulseError(QCoreApplication::translate("PulseAudioCapture",
                                                     "Could not record the microphone “%1”: %2.")
                             .arg(name, e.description()));
    }
    return source;
}

void PulseAudioCapture::apply(const SoundSettings& settings) {
    std::lock_guard applying(m_applying);
    const bool formatChanged = settings.sampleRate != m_settings.sampleRate ||
                               settings.systemAudioChannels != m_settings.systemAudioChannels;
    if (!m_connection && (settings.systemAudio || settings.microphone)) {
        auto connection = std::make_unique<PulseConnection>();
        connection->setLostHandler(
            [this] { fail(streamStop(StreamStopCode::soundServerStopped)); });
        m_connection = std::move(connection);
    }
    std::unique_ptr<Source> system;
    std::unique_ptr<Source> microphone;
    if (settings.systemAudio && (!m_system || formatChanged)) {
        QString monitor = m_connection->defaultSinkMonitor();
        if (monitor.isEmpty()) {
            monitor = QStringLiteral("@DEFAULT_MONITOR@");
        }
        system = open(StreamOutputType::audio, monitor, settings.systemAudioChannels, settings);
    }
    if (settings.microphone &&
        (!m_microphone || settings.microphoneID != m_microphoneID || formatChanged)) {
        // On failure `system` goes with the exception: nothing has changed.
        microphone = open(StreamOutputType::microphone, settings.microphoneID.value_or(QString()),
                          microphoneChannels, settings);
    }
    std::unique_ptr<Source> replacedSystem;
    std::unique_ptr<Source> replacedMicrophone;
    if (m_connection) {
        PulseConnection::Lock lock(*m_connection);
        const double now = HostClock::now();
        if (system) {
            replacedSystem = std::exchange(m_system, std::move(system));
        }
        if (m_system) {
            m_system->gate.set(settings.systemAudio, now);
        }
        if (microphone) {
            replacedMicrophone = std::exchange(m_microphone, std::move(microphone));
            m_microphoneID = settings.microphoneID;
        }
        if (m_microphone) {
            m_microphone->gate.set(settings.microphone, now);
            if (settings.microphone) {
                m_microphone->stream->uncork();
            } else {
                m_microphone->stream->cork(now);
            }
        }
        // Replaced streams end here, under the lock, so none of their samples
        // slips through after the switch.
        replacedSystem.reset();
        replacedMicrophone.reset();
    }
    m_settings = settings;
}

// Waits for an apply() in progress. The inner block ends the lock before the connection it refers
// to is destroyed. A second call finds no connection and does nothing.
void PulseAudioCapture::stop() {
    std::lock_guard applying(m_applying);
    if (m_connection) {
        PulseConnection::Lock lock(*m_connection);
        m_system.reset();
        m_microphone.reset();
    }
    m_connection.reset();
}

} // namespace quillet::pulse
