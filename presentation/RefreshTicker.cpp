#include "RefreshTicker.h"

#include <algorithm>
#include <cmath>

namespace quillet {

RefreshTicker::RefreshTicker(double rate, std::function<double()> now, std::function<void()> action,
                             QObject* parent)
    : QObject(parent)
    , m_rate(rate)
    , m_period(1.0 / rate)
    , m_now(std::move(now))
    , m_next(m_now() + m_period)
    , m_action(std::move(action)) {
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &RefreshTicker::fire);
    arm();
}

void RefreshTicker::setRunning(bool running) {
    if (running == m_running) {
        return;
    }
    m_running = running;
    if (running) {
        m_next = m_now() + m_period;
        arm();
    } else {
        m_timer.stop();
    }
}

void RefreshTicker::arm() {
    // A clock that stands still is looked at again a period later.
    const double delay = std::min(m_next - m_now(), m_period);
    m_timer.start(delay > 0 ? int(std::floor(delay * 1000)) : 0);
}

void RefreshTicker::fire() {
    const double now = m_now();
    // Up to a millisecond early (the timer rounds down); a tick that is due
    // within that goes now, an earlier wake just waits on.
    if (now < m_next - 0.001) {
        arm();
        return;
    }
    m_next += m_period;
    if (m_next < now) {
        m_next = now + m_period;
    }
    arm();
    m_action();
    if (!m_running) {
        m_timer.stop();
    }
}

} // namespace quillet
