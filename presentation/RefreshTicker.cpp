#include "RefreshTicker.h"

#include "base/HostClock.h"

#include <cmath>

namespace quillet {

RefreshTicker::RefreshTicker(double rate, std::function<void()> action, QObject* parent)
    : QObject(parent)
    , m_rate(rate)
    , m_period(1.0 / rate)
    , m_next(HostClock::now() + m_period)
    , m_action(std::move(action)) {
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &RefreshTicker::fire);
    arm();
}

void RefreshTicker::arm() {
    const double delay = m_next - HostClock::now();
    m_timer.start(delay > 0 ? int(std::floor(delay * 1000)) : 0);
}

void RefreshTicker::fire() {
    const double now = HostClock::now();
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
}

} // namespace quillet
