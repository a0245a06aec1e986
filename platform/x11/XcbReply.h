#pragma once

#include <cstdlib>
#include <memory>

namespace quillet::x11 {

// XCB hands out replies, errors and events as malloc'ed blocks.
struct XcbFree {
    void operator()(void* block) const noexcept { std::free(block); }
};

template <typename T>
using XcbReply = std::unique_ptr<T, XcbFree>;

} // namespace quillet::x11
