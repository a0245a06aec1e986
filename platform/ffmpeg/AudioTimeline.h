#pragma once

#include "AudioSink.h"
#include "FFmpegHandles.h"
#include "capture/AudioBuffer.h"

#include <cstdint>
#include <vector>

namespace quillet::ffmpeg {

// Turns timestamped runs of sound, at whatever rate and channel count the
// device delivers, into one gapless track at the track's rate that keeps
// every sample at its host time:
// - a gap (an input switched off and on, a device that went quiet) becomes
//   silence, so later sound is not pulled earlier;
// - sound timed before what is already written loses its overlap;
// - the sound card's clock drifting against the host clock is followed by
//   resampling a little faster or slower, never by a jump.
// Sound the resampler cannot take (a rate or a channel count it refuses)
// throws Error: append, padTo and finish do.
class AudioTimeline {
public:
    AudioTimeline(int rate, int channels);

    // `start` is the media time (seconds) of the first frame of `audio`.
    void append(double start, const AudioBuffer& audio, AudioSink& sink);
    // Silence up to `frames` frames into the track, if it is not there yet.
    void padTo(int64_t frames, AudioSink& sink);
    // Writes out what the resampler still holds.
    void finish(AudioSink& sink);

    // Frames handed to the sink so far.
    int64_t position() const { return m_position; }
    // Where the next input frame would land: position plus what the
    // resampler holds.
    int64_t end() const;
    // The current drift estimate, in frames the timeline is behind its
    // timestamps (for tests and benchmarks).
    double driftEstimate() const { return m_filteredError; }

private:
    void configure(int inRate, int inChannels, AudioSink& sink);
    void drain(AudioSink& sink);
    void convert(const float* interleaved, int frames, AudioSink& sink);

    const int m_rate;
    const int m_channels;
    SwrPtr m_swr;
    int m_inRate = 0;
    int m_inChannels = 0;
    int64_t m_position = 0;
    bool m_placed = false;
    double m_filteredError = 0.0;
    std::vector<std::vector<float>> m_out;
};

} // namespace quillet::ffmpeg
