#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

namespace quillet {

// Calls its action `rate` times a second on the main thread, on a schedule
// of its own so the rate holds exactly even though Qt's timers count whole
// milliseconds (a plain 16 ms timer would tick 62.5 times a second). A late
// tick is not made up for beyond one period. The schedule follows the given
// clock, so a session on a scripted clock ticks only when the script moves
// it on. Owned by the session whose sampling it drives; it stops when
// destroyed.
class RefreshTicker : public QObject {
    Q_OBJECT
public:
    RefreshTicker(double rate, std::function<double()> now, std::function<void()> action,
                  QObject* parent = nullptr);

    double rate() const { return m_rate; }
    // A paused ticker does not wake the event loop at all; resumed, it
    // ticks a period later.
    void setRunning(bool running);
    bool running() const { return m_running; }

private:
    void arm();
    void fire();

    double m_rate;
    double m_period;
    std::function<double()> m_now;
    double m_next;
    std::function<void()> m_action;
    QTimer m_timer;
    bool m_running = true;
};

} // namespace quillet
