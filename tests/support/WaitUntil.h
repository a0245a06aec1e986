#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

namespace quillet::test {

// Spins the event loop until the condition holds or `ms` passes: answers
// from other threads, the writer's queue and the window system arrive as
// posted events. For what comes from outside, never for our own timers.
inline bool waitUntil(const std::function<bool()>& condition, int ms = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

} // namespace quillet::test
