#include "SerialQueue.h"

#include <future>
#include <pthread.h>

namespace quillet {

SerialQueue::SerialQueue(std::string label)
    : m_label(std::move(label)) {
    m_thread = std::thread([this] { run(); });
    // Thread names are limited to 15 bytes.
    pthread_setname_np(m_thread.native_handle(), m_label.substr(0, 15).c_str());
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex, so the worker cannot miss it between checking the flag and starting
        // to wait.
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void SerialQueue::post(Job job) {
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping) {
            return;
        }
        // Immediate jobs share one due time so they keep their order.
        m_jobs.emplace(std::pair{Clock::time_point::min(), m_sequence++}, std::move(job));
    }
    m_wake.notify_one();
}

void SerialQueue::postAfter(std::chrono::nanoseconds delay, Job job) {
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping) {
            return;
        }
        m_jobs.emplace(std::pair{Clock::now() + delay, m_sequence++}, std::move(job));
    }
    m_wake.notify_one();
}

void SerialQueue::sync(Job job) {
    std::promise<void> done;
    auto future = done.get_future();
    post([&] {
        try {
            job();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
    future.get();
}

void SerialQueue::setFailureHandler(FailureHandler handler) {
    std::lock_guard lock(m_mutex);
    m_failed = handler ? std::make_shared<const FailureHandler>(std::move(handler)) : nullptr;
}

void SerialQueue::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_jobs.empty()) {
            if (m_stopping) {
                return;
            }
            m_wake.wait(lock);
            continue;
        }
        auto first = m_jobs.begin();
        auto due = first->first.first;
        if (due != Clock::time_point::min() && due > Clock::now()) {
            if (m_stopping) {
                // Delayed jobs are dropped at shutdown.
                return;
            }
            m_wake.wait_until(lock, due);
            continue;
        }
        Job job = std::move(first->second);
        m_jobs.erase(first);
        const std::shared_ptr<const FailureHandler> failed = m_failed;
        lock.unlock();
        if (failed) {
            try {
                job();
            } catch (...) {
                (*failed)(std::current_exception());
            }
        } else {
            job();
        }
        job = nullptr;
        lock.lock();
    }
}

} // namespace quillet
