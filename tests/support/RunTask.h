#pragma once

#include "base/Task.h"

#include <QEventLoop>
#include <QTimer>
#include <optional>
#include <stdexcept>

namespace quillet::test {

// Runs a task to its end by spinning the main event loop, and returns its
// result or rethrows its failure. Gives up after `timeoutMs` of wall time so a
// hung task fails its test instead of hanging the suite.
template <typename T>
T runTask(Task<T> task, int timeoutMs = 30000) {
    QEventLoop loop;
    // Owns the wrapper: if we give up, its later resumptions do nothing.
    QObject guard;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    std::exception_ptr error;
    bool done = false;
    auto wrapper = [&](Task<T> t) -> Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(t);
                result.emplace(true);
            } else {
                result.emplace(co_await std::move(t));
            }
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    wrapper(std::move(task)).start(&guard);
    if (!done) {
        QTimer::singleShot(timeoutMs, &loop, [&] { loop.quit(); });
        loop.exec();
    }
    if (!done) {
        throw std::runtime_error("task did not finish in time");
    }
    if (error) {
        std::rethrow_exception(error);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*result);
    }
}

} // namespace quillet::test
