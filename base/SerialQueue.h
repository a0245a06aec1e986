#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace quillet {

// One worker thread that runs posted jobs in order, one at a time. Delayed
// jobs run once their time has come, in order of their due time. A job that
// throws hands its exception to the queue's failure handler, on the queue,
// while the job is still alive; the queue goes on with the next job.
class SerialQueue {
public:
    using Job = std::function<void()>;
    using FailureHandler = std::function<void(std::exception_ptr)>;

    explicit SerialQueue(std::string label);
    // Runs the jobs already due, drops the delayed ones, and joins.
    ~SerialQueue();

    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return m_label; }

    void post(Job job);
    void postAfter(std::chrono::nanoseconds delay, Job job);
    // Runs the job on the queue and waits for it; never call from the queue.
    // What the job throws is rethrown here instead.
    void sync(Job job);
    // Where the exceptions of later jobs go (the owner's failure path); any
    // thread. Without one, a throwing job ends the process.
    void setFailureHandler(FailureHandler handler);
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
    std::shared_ptr<const FailureHandler> m_failed;
    std::thread m_thread;
};

} // namespace quillet
