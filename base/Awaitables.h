#pragma once

#include "Continuation.h"
#include "SerialQueue.h"

#include <QThreadPool>
#include <QTimer>
#include <chrono>
#include <tuple>

namespace quillet {

// Resumes after the delay, on the main thread.
inline auto delay(std::chrono::milliseconds duration) {
    return withContinuation<void>([duration](Resumer<void> r) {
        QTimer::singleShot(duration, QCoreApplication::instance(), [r] { r.resume(); });
    });
}

namespace detail {
template <typename Fn, typename R>
void runInto(Fn& fn, const Resumer<R>& r) {
    try {
        if constexpr (std::is_void_v<R>) {
            fn();
            r.resume();
        } else {
            r.resume(fn());
        }
    } catch (...) {
        r.fail(std::current_exception());
    }
}
} // namespace detail

// Runs the job on a thread of the pool, telling a thread checker that what
// came before the call happens before the job (Qt's own hand-over is
// invisible to it). Whatever the job throws is handed to `failed`, on the
// pool's thread: nothing ends the process.
void runOnPool(std::function<void()> job, std::function<void(std::exception_ptr)> failed,
               QThreadPool* pool = QThreadPool::globalInstance());

// Runs fn on a thread of the pool (the application's own by default); the
// caller resumes on the main thread with its result or its exception.
template <typename Fn>
auto inBackground(Fn fn, QThreadPool* pool = QThreadPool::globalInstance()) {
    using R = std::invoke_result_t<Fn&>;
    return withContinuation<R>([fn = std::move(fn), pool](Resumer<R> r) mutable {
        runOnPool([fn = std::move(fn), r]() mutable { detail::runInto<Fn, R>(fn, r); },
                  [r](std::exception_ptr error) { r.fail(std::move(error)); }, pool);
    });
}

// Runs fn as a job of the serial queue and resumes with its result.
template <typename Fn>
auto onQueue(SerialQueue& queue, Fn fn) {
    using R = std::invoke_result_t<Fn&>;
    return withContinuation<R>([&queue, fn = std::move(fn)](Resumer<R> r) mutable {
        queue.post([fn = std::move(fn), r]() mutable { detail::runInto<Fn, R>(fn, r); });
    });
}

namespace detail {
template <typename... Args>
struct SignalResult {
    using type = std::tuple<std::decay_t<Args>...>;
};
template <typename Arg>
struct SignalResult<Arg> {
    using type = std::decay_t<Arg>;
};
template <>
struct SignalResult<> {
    using type = void;
};
} // namespace detail

// Resumes at the next emission of the signal with its arguments (none, one
// value, or a tuple). If the sender is destroyed first, the awaiting chain
// ends quietly, as when its owner goes away.
template <typename Sender, typename... Args>
auto nextSignal(Sender* sender, void (Sender::*signal)(Args...)) {
    using R = typename detail::SignalResult<Args...>::type;
    return withContinuation<R>([sender, signal](Resumer<R> r) {
        auto connection = std::make_shared<QMetaObject::Connection>();
        auto destroyed = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(
            sender, signal, sender,
            [r, connection, destroyed](Args... args) {
                QObject::disconnect(*connection);
                QObject::disconnect(*destroyed);
                if constexpr (sizeof...(Args) == 0) {
                    r.resume();
                } else if constexpr (sizeof...(Args) == 1) {
                    r.resume(std::decay_t<Args>(args)...);
                } else {
                    r.resume(R(args...));
                }
            },
            Qt::DirectConnection);
        *destroyed = QObject::connect(sender, &QObject::destroyed, [r, connection, destroyed] {
            QObject::disconnect(*connection);
            QObject::disconnect(*destroyed);
            r.cancel();
        });
    });
}

} // namespace quillet
