#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace quillet {

// A BGRA picture (B, G, R, A bytes in memory; alpha 255 for screen frames),
// rows `stride` bytes apart. Captured frames are shared, never copied, on their
// way to the encoder.
class PixelBuffer {
public:
    PixelBuffer(int width, int height, int stride = 0)
        : m_width(width)
        , m_height(height)
        , m_stride(stride > 0 ? stride : width * 4)
        , m_data(new uint8_t[static_cast<size_t>(m_stride) * static_cast<size_t>(height)]) {}

    int width() const { return m_width; }
    int height() const { return m_height; }
    int stride() const { return m_stride; }
    uint8_t* data() { return m_data.get(); }
    const uint8_t* data() const { return m_data.get(); }
    uint8_t* row(int y) { return m_data.get() + static_cast<size_t>(y) * m_stride; }
    const uint8_t* row(int y) const { return m_data.get() + static_cast<size_t>(y) * m_stride; }

private:
    int m_width;
    int m_height;
    int m_stride;
    std::unique_ptr<uint8_t[]> m_data;
};

} // namespace quillet
