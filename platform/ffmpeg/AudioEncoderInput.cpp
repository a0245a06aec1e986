#include "AudioEncoderInput.h"

#include "FFmpegError.h"

#include <QCoreApplication>
#include <cmath>

namespace quillet::ffmpeg {

namespace {

// Sound devices deliver in runs of a few milliseconds, so a queue of this
// many runs covers the longest hiccup of the writer thread.
constexpr size_t kQueueCapacity = 64;
// A quiet input is filled with silence up to this far behind the recording.
// Sound that turns up later than this loses what overlaps the silence.
constexpr double kSilenceLag = 1.0;
// Longest wait for a sample. Waking without one is what lets a quiet input still be filled with
// silence.
constexpr auto kIdleCheck = std::chrono::milliseconds(100);

} // namespace

// Writes the input's own track and feeds the mix.
class AudioEncoderInput::Sink final : public AudioSink {
public:
    Sink(AudioTrackEncoder& track, AudioMix* mix, int source)
        : m_track(track)
        , m_mix(mix)
        , m_source(source) {}
    void write(const float* const* planes, int frames) override {
        m_track.write(planes, frames);
        // Track and mix get the same frames in the same order, so the input's run has equal length
        // in both.
        if (m_mix) {
            m_mix->push(m_source, planes, m_track.channels(), frames);
        }
    }
    void writeSilence(int64_t frames) override {
        m_track.writeSilence(frames);
        if (m_mix) {
            m_mix->pushSilence(m_source, frames);
        }
    }

private:
    AudioTrackEncoder& m_track;
    AudioMix* m_mix;
    int m_source;
};

AudioEncoderInput::AudioEncoderInput(std::shared_ptr<WriterShared> shared,
                                     const AudioSettings& settings)
    : EncoderInput(std::move(shared), kQueueCapacity)
    , m_settings(settings)
    , m_timeline(settings.sampleRate > 0 ? settings.sampleRate : 48000,
                 settings.channels > 0 ? settings.channels : 1) {}

// The thread uses this class's track and time line, so it has to end here, before those members
// are destroyed.
AudioEncoderInput::~AudioEncoderInput() {
    cancel();
    join();
}

bool AudioEncoderInput::settingsUsable() const {
    return m_settings.sampleRate > 0 && m_settings.channels >= 1 && m_settings.channels <= 2 &&
           m_settings.bitRate > 0;
}

// The order matters: the stream is described by the track's codec, and the track can only be
// attached once the stream index is known.
void AudioEncoderInput::open() {
    m_track = std::make_unique<AudioTrackEncoder>(m_settings);
    m_stream = m_shared->muxer().addStream(m_track->codec(), m_track->codec()->time_base,
                                           m_settings.title);
    m_track->attach(m_shared->muxer(), m_stream);
}

void AudioEncoderInput::setMix(AudioMix* mix, int source) {
    m_mix = mix;
    m_source = source;
}

QString AudioEncoderInput::problemWith(const SampleBuffer& sample) const {
    if (!sample.audio || sample.audio->sampleRate <= 0 || sample.audio->channels <= 0) {
        return QCoreApplication::translate("AudioEncoderInput",
                                           "A sound sample arrived without its sound.");
    }
    if (!sample.presentationTime.isValid()) {
        return QCoreApplication::translate("AudioEncoderInput",
                                           "A sound sample arrived without a time.");
    }
    return {};
}

void AudioEncoderInput::run() {
    try {
        encode();
    } catch (...) {
        // Sound that cannot be converted or encoded fails the recording with
        // its reason, rather than leaving a silent track.
        m_shared->fail(Error::from(std::current_exception()));
    }
    if (m_mix) {
        m_mix->finish(m_source);
    }
}

void AudioEncoderInput::encode() {
    Sink sink(*m_track, m_mix, m_source);
    const int rate = m_settings.sampleRate;
    SampleBuffer sample;
    for (;;) {
        auto wait = m_queue.pop(std::chrono::steady_clock::now() + kIdleCheck, sample);
        if (wait == SampleQueue::Wait::closed) {
            break;
        }
        if (!m_shared->writing()) {
            continue;
        }
        if (wait == SampleQueue::Wait::sample) {
            auto start = m_shared->sessionStart();
            if (start && sample.audio) {
                double at = (sample.presentationTime - *start).seconds();
                m_timeline.append(at, *sample.audio, sink);
                m_hasSamples = true;
                double length =
                    static_cast<double>(sample.audio->frameCount()) / sample.audio->sampleRate;
                m_shared->clock().observe(at + length);
            }
            sample = {};
        }
        // Silence only goes in once everything queued is placed.
        double now = m_shared->clock().now();
        if (m_queue.empty() && now - kSilenceLag > 0) {
            auto target = static_cast<int64_t>(std::floor((now - kSilenceLag) * rate));
            m_timeline.padTo(target, sink);
        }
        if (!m_track->ok()) {
            auto e = m_shared->muxer().error();
            m_shared->fail(e ? *e
                             : mediaError(QCoreApplication::translate(
                                   "AudioEncoderInput", "Could not encode the sound.")));
        }
    }
    if (!m_queue.cancelled()) {
        m_timeline.finish(sink);
        m_track->flush();
    }
}

} // namespace quillet::ffmpeg
