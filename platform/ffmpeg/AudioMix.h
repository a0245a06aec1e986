#pragma once

#include "AudioTrackEncoder.h"

#include <mutex>
#include <vector>

namespace quillet::ffmpeg {

// The track that players which play a single sound track pick: the sum of
// every audio input, in step with them. Each input pushes its own gapless run
// (both start at media time 0 and are filled with silence while quiet), so
// the mix can always be written up to the shortest of them.
class AudioMix {
public:
    AudioMix(AudioTrackEncoder& track, int sources);

    // From source `source`'s encoder thread: the next frames of its run.
    void push(int source, const float* const* planes, int channels, int frames);
    void pushSilence(int source, int64_t frames);
    // The source has ended; it adds silence from here on.
    void finish(int source);

private:
    void mixAvailableLocked(bool all);

    AudioTrackEncoder& m_track;
    std::mutex m_mutex;
    // Per source, per output channel: frames not yet mixed.
    std::vector<std::vector<std::vector<float>>> m_pending;
    std::vector<bool> m_finished;
    std::vector<std::vector<float>> m_out;
};

} // namespace quillet::ffmpeg
