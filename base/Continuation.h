#pragma once

#include "Task.h"

#include <QCoreApplication>
#include <memory>
#include <mutex>

namespace quillet {

namespace detail {

struct VoidValue {};
template <typename T>
using StoredValue = std::conditional_t<std::is_void_v<T>, VoidValue, T>;

template <typename T>
struct ContinuationState : std::enable_shared_from_this<ContinuationState<T>> {
    std::mutex mutex;
    bool done = false;
    bool cancelled = false;
    std::optional<StoredValue<T>> value;
    std::exception_ptr error;
    std::coroutine_handle<> handle;
    PromiseBase* promise = nullptr;
    // Main thread only: the awaiting frame went away before the answer.
    bool abandoned = false;

    template <typename Fill>
    void complete(Fill&& fill) {
        {
            std::lock_guard lock(mutex);
            if (done) {
                return;
            }
            done = true;
            fill(*this);
        }
        auto resumption = std::make_shared<Resumption>(this->shared_from_this());
        postToMain([resumption] { resumption->run(); });
    }

    // The answer on its way to the main thread. If it never gets there (the
    // application ends first), the waiting chain is ended instead of left
    // suspended for ever.
    struct Resumption {
        explicit Resumption(std::shared_ptr<ContinuationState> state)
            : state(std::move(state)) {}
        ~Resumption() {
            if (!ran && !state->abandoned) {
                state->promise->cancelChain();
            }
        }
        void run() {
            ran = true;
            if (state->abandoned) {
                return;
            }
            if (state->cancelled) {
                state->promise->cancelChain();
            } else {
                resumeOrCancel(state->handle, state->promise);
            }
        }
        std::shared_ptr<ContinuationState> state;
        bool ran = false;
    };
};

} // namespace detail

// The one-shot answer to a suspended coroutine, callable from any thread; the
// coroutine resumes on the main thread. Only the first answer counts. If every
// copy is dropped unanswered, the awaiter fails instead of hanging forever.
template <typename T>
class Resumer {
public:
    using State = detail::ContinuationState<T>;

    explicit Resumer(std::shared_ptr<State> state)
        : m_core(std::make_shared<Core>(std::move(state))) {}

    template <typename U = T>
    requires(!std::is_void_v<U>) void resume(U value) const {
        m_core->state->complete([&](State& s) { s.value.emplace(std::move(value)); });
    }
    template <typename U = T>
    requires std::is_void_v<U>
    void resume() const {
        m_core->state->complete([](State& s) { s.value.emplace(); });
    }
    void fail(std::exception_ptr error) const {
        m_core->state->complete([&](State& s) { s.error = std::move(error); });
    }
    void fail(const Error& error) const { fail(std::make_exception_ptr(error)); }
    // Ends the awaiting chain without resuming it, as if its owner had gone.
    void cancel() const {
        m_core->state->complete([](State& s) { s.cancelled = true; });
    }

private:
    struct Core {
        explicit Core(std::shared_ptr<State> s)
            : state(std::move(s)) {}
        ~Core() {
            state->complete([](State& s) {
                s.error = std::make_exception_ptr(
                    Error(QStringLiteral("Quillet"), 1,
                          QCoreApplication::translate("Continuation",
                                                      "The operation ended without an answer.")));
            });
        }
        std::shared_ptr<State> state;
    };
    std::shared_ptr<Core> m_core;
};

namespace detail {
template <typename T, typename Begin>
struct ContinuationAwaiter {
    Begin begin;
    std::shared_ptr<ContinuationState<T>> state;

    explicit ContinuationAwaiter(Begin b)
        : begin(std::move(b)) {}
    ContinuationAwaiter(ContinuationAwaiter&&) = default;
    ~ContinuationAwaiter() {
        if (state) {
            state->abandoned = true;
        }
    }
    bool await_ready() const noexcept { return false; }
    template <typename P>
    void await_suspend(std::coroutine_handle<P> h) {
        state = std::make_shared<ContinuationState<T>>();
        state->handle = h;
        state->promise = &static_cast<PromiseBase&>(h.promise());
        begin(Resumer<T>(state));
    }
    T await_resume() {
        // Taken out here, so the answer (an exception object above all) is
        // let go of on this thread, not by the last Resumer on another one.
        std::exception_ptr error;
        std::optional<StoredValue<T>> value;
        {
            std::lock_guard lock(state->mutex);
            error = std::exchange(state->error, nullptr);
            value = std::move(state->value);
        }
        if (error) {
            std::rethrow_exception(std::move(error));
        }
        if constexpr (!std::is_void_v<T>) {
            return std::move(*value);
        }
    }
};
} // namespace detail

// Suspends the calling Task and hands a Resumer to `begin`, which starts the
// work whose completion answers it (a callback, a signal, a thread).
template <typename T, typename Begin>
auto withContinuation(Begin begin) {
    return detail::ContinuationAwaiter<T, Begin>(std::move(begin));
}

} // namespace quillet
