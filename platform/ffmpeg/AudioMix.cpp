/*
 * Sums several sound inputs into one track. Each source's frames wait in its own buffers until
 * every source still running has supplied the same stretch, which is then added up, limited and
 * encoded. The sources push from their own threads, so one mutex guards the buffers and also
 * covers the writes to the track, keeping them in order. The last source to finish writes out the
 * rest and flushes the track.
 */
#include "AudioMix.h"

#include <algorithm>
#include <limits>

namespace quillet::ffmpeg {

AudioMix::AudioMix(AudioTrackEncoder& track, int sources)
    : m_track(track) {
    const auto channels = static_cast<size_t>(track.channels());
    m_pending.assign(static_cast<size_t>(sources), std::vector<std::vector<float>>(channels));
    m_finished.assign(static_cast<size_t>(sources), false);
    m_out.assign(channels, {});
}

// The channel count must be at least 1. Only as many channels are read as the mix has, so a mono
// mix takes just the first channel of a stereo source.
void AudioMix::push(int source, const float* const* planes, int channels, int frames) {
    if (frames <= 0) {
        return;
    }
    std::lock_guard lock(m_mutex);
    auto& pending = m_pending[static_cast<size_t>(source)];
    for (size_t c = 0; c < pending.size(); ++c) {
        // A mono source sounds on every channel of the mix.
        const float* in = planes[std::min<size_t>(c, static_cast<size_t>(channels) - 1)];
        pending[c].insert(pending[c].end(), in, in + frames);
    }
    mixAvailableLocked(false);
}

void AudioMix::pushSilence(int source, int64_t frames) {
    if (frames <= 0) {
        return;
    }
    std::lock_guard lock(m_mutex);
    for (auto& channel : m_pending[static_cast<size_t>(source)]) {
        channel.insert(channel.end(), static_cast<size_t>(frames), 0.0f);
    }
    mixAvailableLocked(false);
}

void AudioMix::finish(int source) {
    std::lock_guard lock(m_mutex);
    m_finished[static_cast<size_t>(source)] = true;
    // Once all have finished there is no one left to wait for, so whatever is still pending is
    // written before the flush.
    bool all = std::all_of(m_finished.begin(), m_finished.end(), [](bool f) { return f; });
    mixAvailableLocked(all);
    if (all) {
        m_track.flush();
    }
}

// The caller holds m_mutex. With 960 and 480 frames pending, 480 are mixed and 480 stay with the
// first source; at the end all 960 are written, the shorter source adding nothing to the second
// half.
void AudioMix::mixAvailableLocked(bool all) {
    // Mixable: what every running source has; at the end, everything.
    size_t ready = all ? 0 : std::numeric_limits<size_t>::max();
    bool anyRunning = false;
    for (size_t s = 0; s < m_pending.size(); ++s) {
        size_t have = m_pending[s].empty() ? 0 : m_pending[s][0].size();
        if (all) {
            ready = std::max(ready, have);
        } else if (!m_finished[s]) {
            ready = std::min(ready, have);
            anyRunning = true;
        }
    }
    if (!all && !anyRunning) {
        return;
    }
    if (ready == 0 || ready == std::numeric_limits<size_t>::max()) {
        return;
    }
    std::vector<const float*> planes(m_out.size());
    for (size_t c = 0; c < m_out.size(); ++c) {
        auto& out = m_out[c];
        out.assign(ready, 0.0f);
        for (auto& source : m_pending) {
            auto& in = source[c];
            size_t n = std::min(ready, in.size());
            for (size_t i = 0; i < n; ++i) {
                out[i] += in[i];
            }
            // Removing exactly what was summed keeps the front of each running source's buffers at
            // the same media time.
            in.erase(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(n));
        }
        // Sums can leave the valid range: 0.7 + 0.6 gives 1.3 and is cut to 1.0.
        for (float& v : out) {
            v = std::clamp(v, -1.0f, 1.0f);
        }
        planes[c] = out.data();
    }
    m_track.write(planes.data(), static_cast<int>(ready));
}

} // namespace quillet::ffmpeg
