#pragma once

#include <chrono>
#include <optional>

namespace quillet::x11 {

// When the capture thread takes its frames, and the host time each one
// stands for. Slots lie on a fixed grid of the host clock, one per frame
// interval, from the first frame on: a frame taken late is stamped with the
// slot it was due for and the next slot keeps its own time, so lateness never
// adds up, and a slot missed altogether stays missed instead of being caught
// up in a burst. A change after a still moment is taken as soon as an
// interval has passed since the last picture, stamped when it was taken, and
// stands for the next slot. Pictures are therefore stamped at least an
// interval apart.
//
// Plain data of the capture thread; times are host times (CLOCK_MONOTONIC).
class FrameGrid {
public:
    using Time = std::chrono::nanoseconds;

    explicit FrameGrid(Time interval)
        : m_interval(interval) {}

    // A new interval starts the grid again from the last frame.
    void setInterval(Time interval) {
        if (interval == m_interval) {
            return;
        }
        m_interval = interval;
        if (m_last) {
            m_next = *m_last + interval;
        }
    }
    Time interval() const { return m_interval; }

    // When the next frame is due: the next slot, or, when the screen changed
    // after a still moment (the last frame had no picture), an interval
    // after the last picture if that is sooner.
    Time due(bool changed) const {
        if (!m_last) {
            return Time::min();
        }
        const Time allowed = m_lastPicture + m_interval;
        return changed && m_lastPicture < *m_last && allowed < m_next ? allowed : m_next;
    }

    // A frame is taken at `now`, no sooner than due(): the time it stands for.
    Time take(Time now) {
        Time stamp = now;
        if (!m_last) {
            m_next = now + m_interval;
        } else if (now >= m_next) {
            // The latest slot that has begun.
            stamp = m_next + (now - m_next) / m_interval * m_interval;
            m_next = stamp + m_interval;
        } else {
            // Early, for a change: in place of the slot to come.
            m_next += m_interval;
        }
        m_last = stamp;
        return stamp;
    }

    // The frame stamped `at` carried a picture, or showed that there is none
    // to take.
    void pictureTaken(Time at) { m_lastPicture = at; }

private:
    Time m_interval;
    std::optional<Time> m_last;
    Time m_next{};
    Time m_lastPicture = Time::min() / 2;
};

} // namespace quillet::x11
