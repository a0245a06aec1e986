#pragma once

#include "Error.h"
#include "Task.h"

#include <optional>
#include <type_traits>

namespace quillet {

// The outcome of one awaited step: its value, or the Error it failed with.
template <typename T>
struct Attempt {
    std::optional<T> value;
    std::optional<Error> error;
};

// Awaits the task and hands back its value or its failure instead of
// throwing, so that a flow can read as its numbered steps.
template <typename T>
Task<Attempt<T>> attempt(Task<T> task) {
    Attempt<T> result;
    try {
        result.value.emplace(co_await std::move(task));
    } catch (...) {
        result.error = Error::from(std::current_exception());
    }
    co_return result;
}

// Awaits anything that yields nothing (a Task<void>, a background job) and
// hands back its failure, if any.
template <typename Awaitable>
Task<std::optional<Error>> failureOf(Awaitable awaitable) {
    std::optional<Error> failure;
    try {
        co_await std::move(awaitable);
    } catch (...) {
        failure = Error::from(std::current_exception());
    }
    co_return failure;
}

} // namespace quillet
