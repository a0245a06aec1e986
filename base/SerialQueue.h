#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace quillet {

// One worker thread that runs posted jobs in order, one at a time. Delayed
// jobs run once their time has come, in order of their due time.
class SerialQueue {
public:
    using Job = std::function<void()>;

    explicit SerialQueue(std::string label);
    // Runs the jobs already due, drops the delayed ones, and joins.
    ~SerialQueue();

    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return m_label; }

    void post(Job job);
    void postAfter(std::chrono::nanoseconds delay, Job job);
    // Runs the job on the queue and waits for it; never call from the queue.
    void sync(Job job);
    bool isCurrent() const { return std::this_thread::get_id() == m_thread.get_id(); }

private:
    void run();

    using Clock = std::chrono::steady_clock;
    std::string m_label;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    // Keyed by due time, then by a sequence number that keeps posting order.
    std::map<std::pair<Clock::time_point, uint64_t>, Job> m_jobs;
    uint64_t m_sequence = 0;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace quillet
