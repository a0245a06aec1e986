#pragma once

#include "capture/PixelBuffer.h"

#include <memory>
#include <mutex>
#include <vector>

namespace quillet {

// Recycles frame buffers: a buffer comes back when the last sample sharing
// it is gone, so a steady capture allocates nothing. Buffers may come back
// on any thread, also after the pool is gone.
class PixelBufferPool {
public:
    explicit PixelBufferPool(size_t keep = 6);

    std::shared_ptr<PixelBuffer> take(int width, int height);

private:
    struct Shelf {
        std::mutex mutex;
        std::vector<std::unique_ptr<PixelBuffer>> buffers;
        size_t keep = 0;
    };
    std::shared_ptr<Shelf> m_shelf;
};

} // namespace quillet
