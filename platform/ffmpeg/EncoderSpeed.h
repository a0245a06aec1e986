#pragma once

#include <algorithm>
#include <cstddef>

namespace quillet::ffmpeg {

// How much of its analysis the live encoder leaves out, from how many
// pictures wait for it: a step faster as soon as it falls behind (at most
// one step every `kSettle` pictures, the time a step takes to show in the
// queue), a step back once none has waited for a while. A step back that
// soon falls behind again doubles that while, so the encoder does not
// flap between two speeds on a machine that can just keep up with one of
// them; a long calm at full quality forgets it again.
//
// Plain data of the encoder's thread.
class EncoderSpeed {
public:
    static constexpr int kSettle = 2;

    // `fastest` is the last speed there is; the encoder is behind once
    // `behindAt` pictures wait; `framesPerSecond` turns the times below into
    // pictures.
    EncoderSpeed(int fastest, size_t behindAt, int framesPerSecond)
        : m_fastest(fastest)
        , m_behindAt(std::max<size_t>(1, behindAt))
        , m_basePatience(std::max(1, framesPerSecond) * 2)
        , m_longestPatience(std::max(1, framesPerSecond) * 32)
        , m_patience(m_basePatience) {}

    // After each picture taken: how many still wait. Returns the speed for
    // the next one.
    int update(size_t waiting) {
        if (m_settle > 0) {
            --m_settle;
        }
        ++m_sinceSlower;
        if (waiting >= m_behindAt) {
            m_calm = 0;
            if (m_settle == 0 && m_speed < m_fastest) {
                if (m_sinceSlower < m_basePatience) {
                    m_patience = std::min(m_patience * 2, m_longestPatience);
                }
                ++m_speed;
                m_settle = kSettle;
            }
        } else if (waiting == 0) {
            ++m_calm;
            if (m_speed > 0 && m_calm >= m_patience) {
                --m_speed;
                m_calm = 0;
                m_sinceSlower = 0;
            } else if (m_speed == 0 && m_calm >= m_longestPatience) {
                m_patience = m_basePatience;
            }
        }
        return m_speed;
    }

    int speed() const { return m_speed; }
    // Calm pictures it now takes to step back.
    int patience() const { return m_patience; }

private:
    int m_fastest;
    size_t m_behindAt;
    int m_basePatience;
    int m_longestPatience;
    int m_patience;
    int m_speed = 0;
    int m_calm = 0;
    int m_settle = 0;
    int m_sinceSlower = 1 << 30;
};

} // namespace quillet::ffmpeg
