#pragma once

#include "AudioGate.h"
#include "PulseConnection.h"
#include "PulseRecordStream.h"
#include "capture/SampleBuffer.h"
#include "capture/StreamOutputType.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace quillet::pulse {

struct SoundSettings {
    bool systemAudio = false;
    bool microphone = false;
    // None: the server's default source.
    std::optional<QString> microphoneID;
    int sampleRate = 48000;
    int systemAudioChannels = 2;

    bool operator==(const SoundSettings&) const = default;
};

// The sound of a capture stream: the default sink's monitor as system audio
// and a source as the microphone, each opened when first switched on.
// Switching off closes the gate at that moment (and corks the microphone, so
// it is not kept recording); switching on opens it again without restarting
// anything.
class PulseAudioCapture {
public:
    // On the sound server's thread.
    using SampleHandler = std::function<void(StreamOutputType type, SampleBuffer&& sample)>;
    // Called once, on the sound server's thread, when the sound ends by itself.
    using FailureHandler = std::function<void(const Error& error)>;

    // The microphone is delivered as one channel.
    static constexpr int microphoneChannels = 1;

    PulseAudioCapture(SampleHandler samples, FailureHandler failed);
    ~PulseAudioCapture();
    PulseAudioCapture(const PulseAudioCapture&) = delete;
    PulseAudioCapture& operator=(const PulseAudioCapture&) = delete;

    // Blocking; never on the main thread. Throws Error, and then nothing has
    // changed. Samples captured from the moment it succeeds follow the new
    // settings.
    void apply(const SoundSettings& settings);
    // No sample is delivered after it returns.
    void stop();

private:
    struct Source;
    std::unique_ptr<Source> open(StreamOutputType type, const QString& name, int channels,
                                 const SoundSettings& settings);
    void fail(const Error& error);

    SampleHandler m_samples;
    FailureHandler m_failed;
    std::atomic<bool> m_reportedFailure = false;
    std::mutex m_applying;
    SoundSettings m_settings;
    std::unique_ptr<PulseConnection> m_connection;
    std::unique_ptr<Source> m_system;
    std::unique_ptr<Source> m_microphone;
    std::optional<QString> m_microphoneID; // what m_microphone was opened for
};

} // namespace quillet::pulse
