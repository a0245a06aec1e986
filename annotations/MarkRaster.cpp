#include "MarkRaster.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillet {

namespace {

// x / 255 rounded, exact for 0 <= x <= 255 * 255.
inline uint32_t div255(uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

} // namespace

MarkRaster::MarkRaster(QSize size) {
    const int width = std::max(0, size.width());
    const int height = std::max(0, size.height());
    const size_t stride = size_t(width) + chunk;
    const size_t wordsPerRow = (size_t(width) / block + 64) / 64;
    m_coverage.reset(static_cast<uint8_t*>(std::calloc(stride * size_t(height) + 1, 1)));
    if (!m_coverage) {
        throw std::bad_alloc();
    }
    m_touched.resize(wordsPerRow * size_t(height));
    m_grid = {m_coverage.get(), stride, width, height, m_touched.data(), wordsPerRow};
}

namespace {

// The capsule around one segment, set up once for all its rows.
struct Capsule {
    float dx;
    float dy;
    float inverseLength2;
    float reach;
};

// Coverage by the capsule of the pixels px0 .. px0 + chunk - 1 of one row
// (x and y relative to the segment's start, at pixel centres), raised into
// `out` where it is higher. Pixels past the capsule get coverage 0, which
// leaves them as they are.
#if defined(__SSE2__)
inline void coverChunk(uint8_t* out, float px0, float py, const Capsule& c) {
    static_assert(MarkRaster::chunk == 8);
    const __m128 dx = _mm_set1_ps(c.dx);
    const __m128 dy = _mm_set1_ps(c.dy);
    const __m128 inverse = _mm_set1_ps(c.inverseLength2);
    const __m128 reach = _mm_set1_ps(c.reach);
    const __m128 y = _mm_set1_ps(py);
    const __m128 along = _mm_set1_ps(py * c.dy);
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 full = _mm_set1_ps(255.0f);
    __m128i halves[2];
    for (int h = 0; h < 2; ++h) {
        const __m128 x = _mm_add_ps(_mm_set1_ps(px0 + float(4 * h)), _mm_set_ps(3, 2, 1, 0));
        __m128 t = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(x, dx), along), inverse);
        t = _mm_min_ps(_mm_max_ps(t, zero), one);
        const __m128 ex = _mm_sub_ps(x, _mm_mul_ps(t, dx));
        const __m128 ey = _mm_sub_ps(y, _mm_mul_ps(t, dy));
        const __m128 distance = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(ex, ex), _mm_mul_ps(ey, ey)));
        const __m128 coverage = _mm_min_ps(_mm_max_ps(_mm_sub_ps(reach, distance), zero), one);
        halves[h] = _mm_cvtps_epi32(_mm_mul_ps(coverage, full));
    }
    const __m128i bytes =
        _mm_packus_epi16(_mm_packs_epi32(halves[0], halves[1]), _mm_setzero_si128());
    const __m128i old = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(out));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_max_epu8(old, bytes));
}
#else
inline void coverChunk(uint8_t* out, float px0, float py, const Capsule& c) {
    const float along = py * c.dy;
    for (int i = 0; i < MarkRaster::chunk; ++i) {
        const float px = px0 + float(i);
        const float t = std::min(std::max((px * c.dx + along) * c.inverseLength2, 0.0f), 1.0f);
        const float ex = px - t * c.dx;
        const float ey = py - t * c.dy;
        const float distance = std::sqrt(ex * ex + ey * ey);
        const float coverage = std::min(std::max(c.reach - distance, 0.0f), 1.0f);
        out[i] = std::max(out[i], uint8_t(std::lround(coverage * 255)));
    }
}
#endif

} // namespace

void MarkRaster::addSegment(QPointF a, QPointF b, double radius) {
    if (!(radius > 0) || !std::isfinite(radius) || !std::isfinite(a.x()) || !std::isfinite(a.y()) ||
        !std::isfinite(b.x()) || !std::isfinite(b.y())) {
        return;
    }
    // Keep only the part near the grid (Liang-Barsky), so the float
    // arithmetic below never meets far-away coordinates. A cut end lies
    // beyond the reach of its round cap, so nothing visible changes.
    const double margin = radius + 2;
    const double bounds[4] = {-margin, double(m_grid.width) + margin, -margin,
                              double(m_grid.height) + margin};
    const auto near = [&](QPointF p) {
        return p.x() >= bounds[0] && p.x() <= bounds[1] && p.y() >= bounds[2] && p.y() <= bounds[3];
    };
    if (near(a) && near(b)) {
        rasterize(m_grid, a, b, radius);
        return;
    }
    const double d[2] = {b.x() - a.x(), b.y() - a.y()};
    const double p0[2] = {a.x(), a.y()};
    double enter = 0;
    double leave = 1;
    for (int axis = 0; axis < 2; ++axis) {
        const double low = bounds[2 * axis];
        const double high = bounds[2 * axis + 1];
        if (d[axis] == 0) {
            if (p0[axis] < low || p0[axis] > high) {
                return;
            }
            continue;
        }
        double t0 = (low - p0[axis]) / d[axis];
        double t1 = (high - p0[axis]) / d[axis];
        if (t0 > t1) {
            std::swap(t0, t1);
        }
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
    }
    if (enter > leave) {
        return;
    }
    const QPointF delta(d[0], d[1]);
    rasterize(m_grid, enter > 0 ? a + enter * delta : a, leave < 1 ? a + leave * delta : b, radius);
}

MARK_RASTER_AVX2_COPY void MarkRaster::rasterize(Grid& grid, QPointF a, QPointF b, double radius) {
    // Coverage falls from 1 to 0 over the pixel either side of the edge.
    const double reach = radius + 0.5;
    const double reach2 = reach * reach;
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    const double length2 = dx * dx + dy * dy;
    const double length = std::sqrt(length2);

    // Rows and columns whose pixel centres lie within reach; a and b are
    // near the grid, so these fit an int.
    const double top = std::max(0.0, std::ceil(std::min(a.y(), b.y()) - reach - 0.5));
    const double bottom =
        std::min(double(grid.height - 1), std::floor(std::max(a.y(), b.y()) + reach - 0.5));
    if (!(top <= bottom)) {
        return;
    }
    const int y0 = int(top);
    const int y1 = int(bottom);
    const auto columns = [&](double low, double high, int& x0, int& x1) {
        const double left = std::max(0.0, std::ceil(a.x() + low - 0.5));
        const double right = std::min(double(grid.width - 1), std::floor(a.x() + high - 0.5));
        if (!(left <= right)) {
            return false;
        }
        x0 = int(left);
        x1 = int(right);
        return true;
    };
    const Capsule capsule{float(dx), float(dy), length2 > 0 ? float(1 / length2) : 0.0f,
                          float(reach)};
    const auto cover = [&](int y, int x0, int x1) {
        // Whole chunks; each row has room for the overhang.
        uint8_t* out = grid.coverage + size_t(y) * grid.stride + x0;
        const float px0 = float(x0 + 0.5 - a.x());
        const float py = float(y + 0.5 - a.y());
        for (int x = 0; x <= x1 - x0; x += chunk) {
            coverChunk(out + x, px0 + float(x), py, capsule);
        }
        grid.markTouched(y, x0, x1);
    };

    if (length <= 4 * reach) {
        // Short pieces, most of a flattened curve: every row takes the
        // bounding box's columns, which costs less than cutting it exactly.
        int x0, x1;
        if (columns(std::min(0.0, dx) - reach, std::max(0.0, dx) + reach, x0, x1)) {
            for (int y = y0; y <= y1; ++y) {
                cover(y, x0, x1);
            }
        }
        return;
    }

    constexpr double inf = std::numeric_limits<double>::infinity();
    const double ux = dx / length;
    const double uy = dy / length;
    for (int y = y0; y <= y1; ++y) {
        const double py = y + 0.5 - a.y();
        // The row's cut through the capsule: the union of its cuts through
        // the two end discs and the band between them (the capsule is convex,
        // so that union is one interval). x is relative to a.
        double low = inf;
        double high = -inf;
        for (const double ey : {py, py - dy}) {
            if (ey * ey <= reach2) {
                const double half = std::sqrt(reach2 - ey * ey);
                const double ex = ey == py ? 0 : dx;
                low = std::min(low, ex - half);
                high = std::max(high, ex + half);
            }
        }
        // Along the segment: 0 <= x ux + py uy <= length; across it:
        // |py ux - x uy| <= reach.
        double from = -inf;
        double to = inf;
        bool inside = true;
        const auto band = [&](double k, double c, double lower, double upper) {
            if (std::abs(k) < 1e-12) {
                inside = inside && c >= lower && c <= upper;
                return;
            }
            const double x0 = (lower - c) / k;
            const double x1 = (upper - c) / k;
            from = std::max(from, std::min(x0, x1));
            to = std::min(to, std::max(x0, x1));
        };
        band(ux, py * uy, 0, length);
        band(-uy, py * ux, -reach, reach);
        if (inside && from <= to) {
            low = std::min(low, from);
            high = std::max(high, to);
        }
        int x0, x1;
        if (columns(low, high, x0, x1)) {
            cover(y, x0, x1);
        }
    }
}

MARK_RASTER_AVX2_COPY void MarkRaster::writeTo(QImage& target, QPoint origin,
                                               QRgb premultipliedColour) const {
    const QRect area = bounds() & QRect(origin, target.size());
    if (area.isEmpty()) {
        return;
    }
    const uint32_t alpha = uint32_t(qAlpha(premultipliedColour));
    const uint32_t red = uint32_t(qRed(premultipliedColour));
    const uint32_t green = uint32_t(qGreen(premultipliedColour));
    const uint32_t blue = uint32_t(qBlue(premultipliedColour));
    uchar* const bits = target.bits();
    const qsizetype bytesPerLine = target.bytesPerLine();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uint64_t* words = m_grid.touched + size_t(y) * m_grid.wordsPerRow;
        const uint8_t* coverage = m_grid.coverage + size_t(y) * m_grid.stride;
        auto* out = reinterpret_cast<QRgb*>(bits + (y - origin.y()) * bytesPerLine);
        for (size_t w = 0; w < m_grid.wordsPerRow; ++w) {
            for (uint64_t word = words[w]; word != 0; word &= word - 1) {
                const int b = int(w * 64) + std::countr_zero(word);
                const int x0 = std::max(b * block, area.left());
                const int x1 = std::min(b * block + block - 1, area.right());
                QRgb* to = out + (x0 - origin.x());
                const uint8_t* from = coverage + x0;
                const auto pixel = [&](uint32_t c) {
                    return (div255(alpha * c) << 24) | (div255(red * c) << 16) |
                           (div255(green * c) << 8) | div255(blue * c);
                };
                if (x1 - x0 + 1 == block) {
                    // A whole block: a fixed count the compiler vectorises.
                    for (int i = 0; i < block; ++i) {
                        to[i] = pixel(from[i]);
                    }
                } else {
                    for (int i = 0; i <= x1 - x0; ++i) {
                        to[i] = pixel(from[i]);
                    }
                }
            }
        }
    }
}

} // namespace quillet
