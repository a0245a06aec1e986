#pragma once

#include "capture/SampleBuffer.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

namespace quillet::ffmpeg {

// The small bounded queue between a writer input and its encoder thread.
// "Ready for more media data" means it has room; the capture side never
// waits on it.
class SampleQueue {
public:
    explicit SampleQueue(size_t capacity)
        : m_capacity(capacity) {}

    bool hasRoom() const {
        std::lock_guard lock(m_mutex);
        return !m_closed && m_items.size() < m_capacity;
    }

    // Waits until there is room, the queue is closed or the deadline passes;
    // true when there is room. For producers that may wait (an export).
    bool waitForRoom(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock lock(m_mutex);
        m_room.wait_until(lock, deadline, [&] { return m_closed || m_items.size() < m_capacity; });
        return !m_closed && m_items.size() < m_capacity;
    }

    // False once the queue is closed.
    bool push(const SampleBuffer& sample) {
        {
            std::lock_guard lock(m_mutex);
            if (m_closed) {
                return false;
            }
            m_items.push_back(sample);
        }
        m_wake.notify_one();
        return true;
    }

    // No more samples will come; the consumer drains what is queued.
    void close() {
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
        }
        m_wake.notify_all();
        m_room.notify_all();
    }

    // Ends consumption at once, dropping what is queued.
    void cancel() {
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
            m_cancelled = true;
            m_items.clear();
        }
        m_wake.notify_all();
        m_room.notify_all();
    }

    enum class Wait { sample, timeout, closed };

    // Waits until a sample arrives, the queue is closed and drained, or the
    // deadline passes.
    Wait pop(std::chrono::steady_clock::time_point deadline, SampleBuffer& out) {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (m_cancelled) {
                return Wait::closed;
            }
            if (!m_items.empty()) {
                out = std::move(m_items.front());
                m_items.pop_front();
                m_room.notify_one();
                return Wait::sample;
            }
            if (m_closed) {
                return Wait::closed;
            }
            if (m_wake.wait_until(lock, deadline) == std::cv_status::timeout) {
                if (m_items.empty() && !m_closed) {
                    return Wait::timeout;
                }
            }
        }
    }

    bool empty() const {
        std::lock_guard lock(m_mutex);
        return m_items.empty();
    }

    size_t size() const {
        std::lock_guard lock(m_mutex);
        return m_items.size();
    }

    bool cancelled() const {
        std::lock_guard lock(m_mutex);
        return m_cancelled;
    }

private:
    const size_t m_capacity;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_room;
    std::deque<SampleBuffer> m_items;
    bool m_closed = false;
    bool m_cancelled = false;
};

} // namespace quillet::ffmpeg
