#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace quillet {

class SerialQueue;

// The one rule for letting go of what owns a thread: the last release happens
// on a known owner's thread, and no thread is left running unjoined when the
// application ends. An object whose last reference went on the very thread it
// owns (its own job or callback held it last) cannot join that thread there;
// it hands the thread to the main thread, which joins it once the thread is
// done with that job, or when the application ends. Any thread.

// Joins `thread`, or, called on it, hands it to the main thread to join.
void joinOrHandToMain(std::thread& thread);

// Lets the queue go here, or, called on its own thread, on the main thread,
// where it runs what is due and joins.
void releaseQueue(std::shared_ptr<SerialQueue> queue);

// Lets go of what may take long to release (a writer that never finished
// its file), each on a thread of its own so the owner's thread goes on, and
// joins every such thread when it goes. Owned by one thread, which releases
// through it and destroys it.
class BlockingReleases {
public:
    BlockingReleases() = default;
    ~BlockingReleases();
    BlockingReleases(const BlockingReleases&) = delete;
    BlockingReleases& operator=(const BlockingReleases&) = delete;

    template <typename T>
    void release(std::shared_ptr<T> held) {
        if (held) {
            start([held = std::move(held)]() mutable { held.reset(); });
        }
    }

private:
    struct Release {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    void start(std::function<void()> release);

    std::vector<Release> m_releases;
};

} // namespace quillet
