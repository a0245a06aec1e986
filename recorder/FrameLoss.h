#pragma once

#include <QCoreApplication>
#include <QString>
#include <algorithm>
#include <cstdint>

namespace quillet {

// The screen frames a recording lost, as its writer reports them, and
// whether the recording indicator says so: from a loss until a few seconds
// have passed without one. Plain data of the main thread.
class FrameLoss {
public:
    static constexpr double kShownFor = 5.0;

    // The writer's count: `lost` of `slots` so far; `now` is host time.
    // True when the warning comes up.
    bool report(int64_t lost, int64_t total, double now) {
        const bool was = m_warning;
        if (lost > m_lost) {
            m_lastLossAt = now;
            m_warning = true;
        }
        m_lost = std::max(m_lost, lost);
        m_slots = std::max(m_slots, total);
        return m_warning != was;
    }
    // True when the warning goes away.
    bool tick(double now) {
        if (m_warning && now - m_lastLossAt >= kShownFor) {
            m_warning = false;
            return true;
        }
        return false;
    }

    bool warning() const { return m_warning; }
    int64_t lost() const { return m_lost; }
    int64_t slotCount() const { return m_slots; }

    // What the indicator says.
    static QString warningText() {
        return QCoreApplication::translate("FrameLoss",
                                           "Frames are being dropped: the computer is too busy.");
    }
    // The line for the log once the recording ended; empty when nothing was lost.
    QString summary() const {
        if (m_lost == 0) {
            return {};
        }
        return QStringLiteral("%1 of %2 screen frames were dropped: the computer was too busy.")
            .arg(m_lost)
            .arg(m_slots);
    }

private:
    int64_t m_lost = 0;
    int64_t m_slots = 0;
    double m_lastLossAt = 0;
    bool m_warning = false;
};

} // namespace quillet
