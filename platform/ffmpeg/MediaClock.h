#pragma once

#include <algorithm>
#include <chrono>
#include <mutex>

namespace quillet::ffmpeg {

// How far the recording has got, in media seconds: the latest sample end any
// input has seen, running on with the wall clock between samples when the
// inputs are real time. Audio tracks that hear nothing are filled with
// silence up to a little behind it, so sound that comes back later is placed
// where it belongs without a burst of catching up. A hold (a pause) stops it
// where it is until released.
class MediaClock {
public:
    void setRealTime(bool realTime) {
        std::lock_guard lock(m_mutex);
        m_realTime = realTime;
    }

    void observe(double mediaSeconds) {
        std::lock_guard lock(m_mutex);
        double current = nowLocked();
        if (mediaSeconds > current) {
            m_latest = mediaSeconds;
            m_seenAt = Clock::now();
        } else if (!m_started) {
            m_seenAt = Clock::now();
        }
        m_started = true;
    }

    void hold(bool held) {
        std::lock_guard lock(m_mutex);
        if (held == m_held) {
            return;
        }
        if (held) {
            m_latest = std::max(m_latest, nowLocked());
        }
        // Released, it runs on from where it stood.
        m_seenAt = Clock::now();
        m_held = held;
    }

    // Negative until the first sample.
    double now() const {
        std::lock_guard lock(m_mutex);
        return nowLocked();
    }

private:
    using Clock = std::chrono::steady_clock;
    double nowLocked() const {
        if (!m_started) {
            return -1.0;
        }
        if (!m_realTime || m_held) {
            return m_latest;
        }
        return m_latest + std::chrono::duration<double>(Clock::now() - m_seenAt).count();
    }

    mutable std::mutex m_mutex;
    bool m_realTime = false;
    bool m_held = false;
    bool m_started = false;
    double m_latest = 0.0;
    Clock::time_point m_seenAt;
};

} // namespace quillet::ffmpeg
