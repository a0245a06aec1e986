#include "LastRelease.h"

#include "MainThreadJobs.h"
#include "SerialQueue.h"

#include <system_error>
#include <utility>

namespace quillet {

namespace {

// A thread on its way to the main thread, joined there when the job runs or
// is dropped at the application's end. Dropped at once (no application, or
// one already gone), it is still on its own thread, where it can only be
// let go of.
struct HandedThread {
    explicit HandedThread(std::thread thread)
        : thread(std::move(thread)) {}
    HandedThread(HandedThread&&) = default;
    ~HandedThread() {
        if (!thread.joinable()) {
            return;
        }
        if (thread.get_id() == std::this_thread::get_id()) {
            thread.detach();
        } else {
            thread.join();
        }
    }
    std::thread thread;
};

// The same for a queue: its destructor joins its thread.
struct HandedQueue {
    explicit HandedQueue(std::shared_ptr<SerialQueue> queue)
        : queue(std::move(queue)) {}
    HandedQueue(HandedQueue&&) = default;
    ~HandedQueue() {
        if (queue && queue.use_count() == 1 && queue->isCurrent()) {
            // Never joins itself: only a thread of its own can let it go.
            std::thread([last = std::move(queue)]() mutable { last.reset(); }).detach();
        }
    }
    std::shared_ptr<SerialQueue> queue;
};

} // namespace

void joinOrHandToMain(std::thread& thread) {
    if (!thread.joinable()) {
        return;
    }
    if (thread.get_id() != std::this_thread::get_id()) {
        thread.join();
        return;
    }
    auto handed = std::make_shared<HandedThread>(std::move(thread));
    MainThreadJobs::post([handed = std::move(handed)] {});
}

BlockingReleases::~BlockingReleases() {
    for (Release& release : m_releases) {
        release.thread.join();
    }
}

void BlockingReleases::start(std::function<void()> release) {
    // Those that are done are joined at once.
    std::erase_if(m_releases, [](Release& r) {
        if (!*r.done) {
            return false;
        }
        r.thread.join();
        return true;
    });
    auto done = std::make_shared<std::atomic<bool>>(false);
    try {
        std::thread thread([release = std::move(release), done]() mutable {
            release();
            release = nullptr;
            *done = true;
        });
        m_releases.push_back({std::move(thread), std::move(done)});
    } catch (const std::system_error&) {
        // No thread to be had: it went here, with the job that never started.
    }
}

void releaseQueue(std::shared_ptr<SerialQueue> queue) {
    if (!queue || !queue->isCurrent()) {
        return;
    }
    auto handed = std::make_shared<HandedQueue>(std::move(queue));
    MainThreadJobs::post([handed = std::move(handed)] {});
}

} // namespace quillet
