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
    PoolJob(std::function<void()> job, std::function<void(std::exception_ptr)> failed)
        : m_job(std::move(job))
        , m_failed(std::move(failed)) {
#ifdef QUILLET_THREAD_SANITIZER
        __tsan_release(this);
#endif
    }
    void run() override {
#ifdef QUILLET_THREAD_SANITIZER
        __tsan_acquire(this);
#endif
        try {
            m_job();
        } catch (...) {
            if (m_failed) {
                m_failed(std::current_exception());
            }
        }
        m_job = nullptr;
        m_failed = nullptr;
    }

private:
    std::function<void()> m_job;
    std::function<void(std::exception_ptr)> m_failed;
};
} // namespace

void runOnPool(std::function<void()> job, std::function<void(std::exception_ptr)> failed,
               QThreadPool* pool) {
    pool->start(new PoolJob(std::move(job), std::move(failed)));
}

} // namespace quillet
