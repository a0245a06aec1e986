#include "Awaitables.h"

#include <QRunnable>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#define QUILLET_THREAD_SANITIZER 1
#endif
#endif

namespace quillet {

namespace {
// Qt hands the job to its thread under a futex-based lock of its own, which
// a thread checker built into our code cannot see; the job says so itself.
class PoolJob final : public QRunnable {
public:
    explicit PoolJob(std::function<void()> job)
        : m_job(std::move(job)) {
#ifdef QUILLET_THREAD_SANITIZER
        __tsan_release(this);
#endif
    }
    void run() override {
#ifdef QUILLET_THREAD_SANITIZER
        __tsan_acquire(this);
#endif
        m_job();
        m_job = nullptr;
    }

private:
    std::function<void()> m_job;
};
} // namespace

void runOnPool(std::function<void()> job, QThreadPool* pool) {
    pool->start(new PoolJob(std::move(job)));
}

} // namespace quillet
