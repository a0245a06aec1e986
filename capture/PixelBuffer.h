#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace quillet {

// A BGRA picture (B, G, R, A bytes in memory), rows `stride` bytes apart.
// Screen frames are opaque: their fourth byte is 255, or padding that means
// nothing where the display server wrote the picture in place. Captured
// frames are shared, never copied, on their way to the encoder.
class PixelBuffer {
public:
    PixelBuffer(int width, int height, int stride = 0)
        : m_width(width)
        , m_height(height)
        , m_stride(stride > 0 ? stride : width * 4)
        , m_storage(new uint8_t[static_cast<size_t>(m_stride) * static_cast<size_t>(height)],
                    std::default_delete<uint8_t[]>()) {}
    // A picture in memory of someone else's (a segment the display server
    // writes into), kept as long as `storage`, which points at its first row.
    PixelBuffer(int width, int height, int stride, std::shared_ptr<uint8_t> storage)
        : m_width(width)
        , m_height(height)
        , m_stride(stride)
        , m_storage(std::move(storage)) {}

    int width() const { return m_width; }
    int height() const { return m_height; }
    int stride() const { return m_stride; }
    uint8_t* data() { return m_storage.get(); }
    const uint8_t* data() const { return m_storage.get(); }
    uint8_t* row(int y) { return data() + static_cast<size_t>(y) * m_stride; }
    const uint8_t* row(int y) const { return data() + static_cast<size_t>(y) * m_stride; }

private:
    int m_width;
    int m_height;
    int m_stride;
    std::shared_ptr<uint8_t> m_storage;
};

} // namespace quillet
