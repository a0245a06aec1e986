#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace quillet::pulse {

// Tells when the sound server's sources (microphones) may have changed: a
// source added, removed or renamed, the default changed, the server gone or
// back. It keeps a connection of its own on a thread of its own and, while
// no server answers, tries again every few seconds. `changed` runs on that
// thread or on the connection's.
class PulseSourceWatch {
public:
    explicit PulseSourceWatch(std::function<void()> changed);
    ~PulseSourceWatch();
    PulseSourceWatch(const PulseSourceWatch&) = delete;
    PulseSourceWatch& operator=(const PulseSourceWatch&) = delete;

private:
    void run();

    std::function<void()> m_changed;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    bool m_lost = false;
    std::thread m_thread;
};

} // namespace quillet::pulse
