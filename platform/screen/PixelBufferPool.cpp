/*
 * Hands out frame buffers whose deleter puts them back on a shelf, where the next take() of the
 * same size finds them. The mutex in the shelf guards it against buffers returning on other
 * threads.
 */
#include "PixelBufferPool.h"

namespace quillet {

PixelBufferPool::PixelBufferPool(size_t keep)
    : m_shelf(std::make_shared<Shelf>()) {
    m_shelf->keep = keep;
}

std::shared_ptr<PixelBuffer> PixelBufferPool::take(int width, int height) {
    std::unique_ptr<PixelBuffer> buffer;
    {
        std::lock_guard lock(m_shelf->mutex);
        auto& shelf = m_shelf->buffers;
        for (auto it = shelf.begin(); it != shelf.end(); ++it) {
            if ((*it)->width() == width && (*it)->height() == height) {
                buffer = std::move(*it);
                shelf.erase(it);
                break;
            }
        }
        if (!buffer) {
            // Buffers of another size will not be asked for again.
            shelf.clear();
        }
    }
    if (!buffer) {
        buffer = std::make_unique<PixelBuffer>(width, height);
    }
    // A weak reference, so buffers still in use do not keep the shelf alive. Once the pool is
    // gone, lock() gives null and the buffer is freed.
    std::weak_ptr<Shelf> home = m_shelf;
    return std::shared_ptr<PixelBuffer>(buffer.release(), [home](PixelBuffer* returned) {
        std::unique_ptr<PixelBuffer> owned(returned);
        if (auto shelf = home.lock()) {
            std::lock_guard lock(shelf->mutex);
            // On a full shelf `owned` frees the buffer: with keep at 6, a seventh is not stored.
            if (shelf->buffers.size() < shelf->keep) {
                shelf->buffers.push_back(std::move(owned));
            }
        }
    });
}

} // namespace quillet
