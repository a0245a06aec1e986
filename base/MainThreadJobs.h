#pragma once

#include <QObject>
#include <deque>
#include <functional>
#include <mutex>

namespace quillet {

// The jobs posted to the Qt main thread from anywhere. They wait in a queue
// of our own, under a standard mutex, and Qt is only asked (by method name,
// with no functor in between) to run the queue on the main thread: so the
// hand-over is one a thread checker can see, where Qt's own futex-based
// event queue is invisible to it. Jobs still waiting when the application
// ends are dropped then, without running. One per process.
class MainThreadJobs : public QObject {
    Q_OBJECT
public:
    // Any thread. Never runs the job inline; without a Qt application the
    // job is dropped.
    static void post(std::function<void()> job);

private:
    MainThreadJobs();
    static MainThreadJobs& instance();
    Q_INVOKABLE void runPending();
    void dropPending();

    std::mutex m_mutex;
    std::deque<std::function<void()>> m_jobs;
    bool m_scheduled = false;
};

} // namespace quillet
