#pragma once

#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ < 13
#error                                                                                             \
    "GCC 12 destroys temporaries of co_await expressions twice. Build with clang++-16: a fresh build folder picks it (cmake -S . -B build)."
#endif

#include "Error.h"
#include "MainThreadJobs.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <coroutine>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace quillet {

// Runs fn on the Qt main thread, always later (never inline), so a resumption
// never re-enters the code that triggered it.
inline void postToMain(std::function<void()> fn) {
    MainThreadJobs::post(std::move(fn));
}

inline bool isMainThread() {
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

template <typename T = void>
class Task;

namespace detail {

// What every Task coroutine shares: the link to the coroutine awaiting it and,
// at the root of a chain, the weak owner and the detached flag.
struct PromiseBase {
    std::coroutine_handle<> self;
    std::coroutine_handle<> continuation;
    PromiseBase* parent = nullptr;
    std::exception_ptr error;
    // Only meaningful at the root.
    bool detached = false;
    bool hasOwner = false;
    QPointer<QObject> owner;

    PromiseBase* root() {
        PromiseBase* p = this;
        while (p->parent) {
            p = p->parent;
        }
        return p;
    }
    bool ownerGone() {
        PromiseBase* r = root();
        return r->hasOwner && r->owner.isNull();
    }
    // Destroying the root frame destroys every Task it awaits, down the chain.
    void cancelChain() {
        PromiseBase* r = root();
        if (r->detached) {
            r->self.destroy();
        }
    }
};

// Resumes a suspended Task coroutine on the main thread, or ends its whole
// chain quietly when the owner has gone away meanwhile.
inline void resumeOrCancel(std::coroutine_handle<> handle, PromiseBase* promise) {
    if (promise->ownerGone()) {
        promise->cancelChain();
    } else {
        handle.resume();
    }
}

struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    template <typename P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
        PromiseBase& p = h.promise();
        if (p.continuation) {
            return p.continuation;
        }
        if (p.detached) {
            if (p.error) {
                try {
                    std::rethrow_exception(p.error);
                } catch (const std::exception& e) {
                    qCritical("quillet: unhandled failure in a detached task: %s", e.what());
                } catch (...) {
                    qCritical("quillet: unhandled failure in a detached task");
                }
            }
            h.destroy();
        }
        return std::noop_coroutine();
    }
    void await_resume() const noexcept {}
};

template <typename T>
struct Promise : PromiseBase {
    std::optional<T> value;
    Task<T> get_return_object();
    std::suspend_always initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    template <typename U>
    void return_value(U&& v) {
        value.emplace(std::forward<U>(v));
    }
    void unhandled_exception() { error = std::current_exception(); }
    T take() {
        if (error) {
            std::rethrow_exception(error);
        }
        return std::move(*value);
    }
};

template <>
struct Promise<void> : PromiseBase {
    Task<void> get_return_object();
    std::suspend_always initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
    void take() {
        if (error) {
            std::rethrow_exception(error);
        }
    }
};

template <typename T>
struct TaskAwaiter {
    std::coroutine_handle<Promise<T>> handle;
    bool await_ready() const noexcept { return !handle; }
    template <typename P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> awaiting) noexcept {
        auto& child = handle.promise();
        child.continuation = awaiting;
        child.parent = &static_cast<PromiseBase&>(awaiting.promise());
        return handle;
    }
    T await_resume() { return handle.promise().take(); }
};

} // namespace detail

// An asynchronous operation as a C++20 coroutine. It starts when awaited (or
// when started detached with start()), always runs on the main thread, and
// resumes its awaiter with its result or its exception.
template <typename T>
class [[nodiscard]] Task {
public:
    using promise_type = detail::Promise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h)
        : m_handle(h) {}
    Task(Task&& other) noexcept
        : m_handle(std::exchange(other.m_handle, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            reset();
            m_handle = std::exchange(other.m_handle, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { reset(); }

    bool valid() const { return bool(m_handle); }

    // Starts the task without awaiting it. The frame destroys itself when it
    // ends. With an owner, the task does nothing more once the owner is gone:
    // at its next resumption the whole chain is destroyed instead.
    void start(QObject* owner = nullptr) && {
        Handle h = std::exchange(m_handle, {});
        if (!h) {
            return;
        }
        auto& p = h.promise();
        p.detached = true;
        if (owner) {
            p.hasOwner = true;
            p.owner = owner;
        }
        h.resume();
    }

    auto operator co_await() && noexcept { return detail::TaskAwaiter<T>{m_handle}; }

private:
    void reset() {
        if (m_handle) {
            m_handle.destroy();
            m_handle = {};
        }
    }
    Handle m_handle;
};

namespace detail {
template <typename T>
Task<T> Promise<T>::get_return_object() {
    auto h = std::coroutine_handle<Promise<T>>::from_promise(*this);
    self = h;
    return Task<T>(h);
}
inline Task<void> Promise<void>::get_return_object() {
    auto h = std::coroutine_handle<Promise<void>>::from_promise(*this);
    self = h;
    return Task<void>(h);
}
} // namespace detail

} // namespace quillet
