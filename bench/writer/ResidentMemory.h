#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace quillet::bench {

// The process's resident memory in MiB, as `ps` and the desktop's system
// monitor show it.
inline double residentMiB() {
    long pages = 0;
    long resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

// Samples resident memory ten times a second on its own thread, keeping the
// peak since the last reset.
class MemorySampler {
public:
    MemorySampler()
        : m_thread([this] { run(); }) {}
    ~MemorySampler() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    MemorySampler(const MemorySampler&) = delete;
    MemorySampler& operator=(const MemorySampler&) = delete;

    double peak() const { return m_peak.load(); }
    void reset() { m_peak = residentMiB(); }

private:
    void run() {
        std::unique_lock lock(m_mutex);
        while (!m_stop) {
            const double now = residentMiB();
            double seen = m_peak.load();
            while (now > seen && !m_peak.compare_exchange_weak(seen, now)) {
            }
            m_wake.wait_for(lock, std::chrono::milliseconds(100));
        }
    }

    std::atomic<double> m_peak{0};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace quillet::bench
