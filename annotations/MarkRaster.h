#pragma once

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QRgb>
#include <QSize>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

// The hot loops are built twice on x86-64: the baseline and a copy for CPUs
// with AVX2 and FMA, chosen when the program loads; the newer instructions
// make them about twice as fast. Clang wants that on every declaration, GCC
// only on the definition.
#if defined(__x86_64__) && defined(__clang__)
// Clang's loader check knows CPU features, not the x86-64-v3 level.
#define MARK_RASTER_AVX2_COPY __attribute__((target_clones("avx2", "default")))
#elif defined(__x86_64__) && defined(__GNUC__)
#define MARK_RASTER_AVX2_COPY __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define MARK_RASTER_AVX2_COPY
#endif
#if defined(__x86_64__) && defined(__clang__)
#define MARK_RASTER_AVX2_DECLARATION MARK_RASTER_AVX2_COPY
#else
#define MARK_RASTER_AVX2_DECLARATION
#endif

namespace quillet {

// Antialiased coverage of round-capped strokes on a pixel grid, for marks
// that all share one colour: at each pixel the highest coverage of any
// stroke counts, so overlapping strokes and marks read as one. QPainter's
// general stroker is far too slow for thousands of short segments per frame,
// which is why this exists.
class MarkRaster {
public:
    // Pixels evaluated together; each row has this much slack at its end.
    static constexpr int chunk = 8;

    explicit MarkRaster(QSize size);

    // Adds the segment a–b (grid pixels, pixel centres at .5) with round ends
    // of the given radius.
    void addSegment(QPointF a, QPointF b, double radius);

    // The pixels any segment may have covered.
    QRect bounds() const {
        return m_grid.right < m_grid.left
                   ? QRect()
                   : QRect(QPoint(m_grid.left, m_grid.top), QPoint(m_grid.right, m_grid.bottom));
    }

    // Writes colour × coverage into target, whose pixel (0, 0) corresponds to
    // grid pixel `origin`. target must be Format_ARGB32_Premultiplied; pixels
    // near the strokes are overwritten, the rest are left alone.
    MARK_RASTER_AVX2_DECLARATION void writeTo(QImage& target, QPoint origin,
                                              QRgb premultipliedColour) const;

private:
    // Touched pixels are tracked in runs of this many per row.
    static constexpr int block = 16;

    struct FreeDeleter {
        void operator()(uint8_t* p) const { std::free(p); }
    };

    // What the rasterizing loop works on.
    struct Grid {
        uint8_t* coverage;
        size_t stride;
        int width;
        int height;
        uint64_t* touched;
        size_t wordsPerRow;
        int left = INT32_MAX;
        int top = INT32_MAX;
        int right = -1;
        int bottom = -1;

        void markTouched(int y, int x0, int x1) {
            uint64_t* words = touched + size_t(y) * wordsPerRow;
            for (int b = x0 / block; b <= x1 / block; ++b) {
                words[b / 64] |= uint64_t(1) << (b % 64);
            }
            left = x0 < left ? x0 : left;
            right = x1 > right ? x1 : right;
            top = y < top ? y : top;
            bottom = y > bottom ? y : bottom;
        }
    };

    MARK_RASTER_AVX2_DECLARATION static void rasterize(Grid& grid, QPointF a, QPointF b,
                                                       double radius);

    // calloc'd: the pages of a large grid that no stroke reaches are never
    // written.
    std::unique_ptr<uint8_t[], FreeDeleter> m_coverage;
    // One bit per block of each row.
    std::vector<uint64_t> m_touched;
    Grid m_grid;
};

} // namespace quillet
