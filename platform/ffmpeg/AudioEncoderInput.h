#pragma once

#include "AudioMix.h"
#include "AudioTimeline.h"
#include "AudioTrackEncoder.h"
#include "EncoderInput.h"

#include <memory>

namespace quillet::ffmpeg {

// An AAC track fed from one sound input: placed on the recording's time line
// by AudioTimeline, encoded by AudioTrackEncoder, and summed into the mix
// track when there is one.
class AudioEncoderInput final : public EncoderInput {
public:
    AudioEncoderInput(std::shared_ptr<WriterShared> shared, const AudioSettings& settings);
    ~AudioEncoderInput() override;

    bool settingsUsable() const;
    const AudioSettings& settings() const { return m_settings; }
    void open() override;
    // Before start(): the mix this input also feeds, as source `source`.
    void setMix(AudioMix* mix, int source);
    int stream() const { return m_stream; }
    int priming() const { return m_track ? m_track->priming() : 0; }

private:
    class Sink;

    QString problemWith(const SampleBuffer& sample) const override;
    void run() override;
    // Places and encodes what comes until the input is finished; throws the
    // failure that stopped it.
    void encode();

    AudioSettings m_settings;
    std::unique_ptr<AudioTrackEncoder> m_track;
    AudioTimeline m_timeline;
    AudioMix* m_mix = nullptr;
    int m_source = 0;
    int m_stream = -1;
};

} // namespace quillet::ffmpeg
