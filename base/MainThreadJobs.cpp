#include "MainThreadJobs.h"

#include <QCoreApplication>
#include <QThread>

namespace quillet {

MainThreadJobs::MainThreadJobs() = default;

MainThreadJobs& MainThreadJobs::instance() {
    // The one process-wide piece of the runtime, as Qt's own event queue is.
    static MainThreadJobs* jobs = [] {
        auto* made = new MainThreadJobs;
        made->moveToThread(QCoreApplication::instance()->thread());
        // Jobs left at the end would run against a dismantled application.
        qAddPostRoutine([] { instance().dropPending(); });
        return made;
    }();
    return *jobs;
}

void MainThreadJobs::post(std::function<void()> job) {
    if (!QCoreApplication::instance()) {
        return;
    }
    MainThreadJobs& jobs = instance();
    bool schedule = false;
    {
        std::lock_guard lock(jobs.m_mutex);
        jobs.m_jobs.push_back(std::move(job));
        schedule = !jobs.m_scheduled;
        jobs.m_scheduled = true;
    }
    if (schedule) {
        QMetaObject::invokeMethod(&jobs, "runPending", Qt::QueuedConnection);
    }
}

void MainThreadJobs::runPending() {
    // One batch per call, so jobs posted meanwhile wait for the next turn of
    // the event loop, as separately posted events would.
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(m_mutex);
        batch.swap(m_jobs);
        m_scheduled = false;
    }
    for (std::function<void()>& job : batch) {
        job();
        job = nullptr;
    }
}

void MainThreadJobs::dropPending() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(m_mutex);
        dropped.swap(m_jobs);
        m_scheduled = false;
    }
}

} // namespace quillet
