#pragma once

#include "ShmSegment.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace quillet::x11 {

// A frame the X server writes into in place, and which picture of the
// capture it last held (0: none), so the capture can bring it up to date by
// reading only what changed since.
struct SharedFrame {
    std::unique_ptr<ShmSegment> segment;
    int width = 0;
    int height = 0;
    uint64_t picture = 0;

    int stride() const { return width * 4; }
};

// Recycles shared frames: a frame comes back when the last sample sharing it
// is gone, on whatever thread that is, also after the pool is gone (its
// memory is then let go without a word to the server, whose hold ends with
// the connection). take() and the pool's end run on the capture thread,
// which owns the connection; the pool goes before the connection does.
class SharedFramePool {
public:
    SharedFramePool(X11Connection& connection, size_t keep);
    ~SharedFramePool();
    SharedFramePool(const SharedFramePool&) = delete;
    SharedFramePool& operator=(const SharedFramePool&) = delete;

    // A frame of that size, a used one when one is free; none when the
    // server cannot share memory with us.
    std::shared_ptr<SharedFrame> take(int width, int height);

private:
    struct Shelf {
        std::mutex mutex;
        std::vector<std::unique_ptr<SharedFrame>> frames;
        size_t keep = 0;
        bool closed = false;
    };
    X11Connection& m_connection;
    std::shared_ptr<Shelf> m_shelf;
};

} // namespace quillet::x11
