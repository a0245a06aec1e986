#include "SharedFramePool.h"

namespace quillet::x11 {

SharedFramePool::SharedFramePool(X11Connection& connection, size_t keep)
    : m_connection(connection)
    , m_shelf(std::make_shared<Shelf>()) {
    m_shelf->keep = keep;
}

SharedFramePool::~SharedFramePool() {
    std::vector<std::unique_ptr<SharedFrame>> frames;
    {
        std::lock_guard lock(m_shelf->mutex);
        m_shelf->closed = true;
        frames.swap(m_shelf->frames);
    }
    // Detached from the server here, while the connection is still open.
    frames.clear();
}

std::shared_ptr<SharedFrame> SharedFramePool::take(int width, int height) {
    std::unique_ptr<SharedFrame> frame;
    {
        std::lock_guard lock(m_shelf->mutex);
        auto& shelf = m_shelf->frames;
        for (auto it = shelf.begin(); it != shelf.end(); ++it) {
            if ((*it)->width == width && (*it)->height == height) {
                frame = std::move(*it);
                shelf.erase(it);
                break;
            }
        }
        if (!frame) {
            // Frames of another size will not be asked for again.
            shelf.clear();
        }
    }
    if (!frame) {
        auto segment = ShmSegment::make(m_connection, size_t(width) * size_t(height) * 4);
        if (!segment) {
            return nullptr;
        }
        frame = std::make_unique<SharedFrame>();
        frame->segment = std::move(segment);
        frame->width = width;
        frame->height = height;
    }
    std::weak_ptr<Shelf> home = m_shelf;
    return std::shared_ptr<SharedFrame>(frame.release(), [home](SharedFrame* returned) {
        std::unique_ptr<SharedFrame> owned(returned);
        if (auto shelf = home.lock()) {
            std::lock_guard lock(shelf->mutex);
            if (!shelf->closed) {
                if (shelf->frames.size() < shelf->keep) {
                    shelf->frames.push_back(std::move(owned));
                }
                // Else it is detached here: the pool, and with it the
                // connection, cannot end while the shelf is held.
                owned.reset();
                return;
            }
        }
        owned->segment->forgetServer();
    });
}

} // namespace quillet::x11
