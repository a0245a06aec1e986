/*
 * Converts a picture two rows at a time, since one chroma row is made from each pair of source
 * rows. The public entry picks AVX2 rows when the processor has them and plain C rows otherwise;
 * both run through the same loop over row pairs. The AVX2 code handles blocks of 32 pixels and
 * leaves the rest of the row to the plain code. Both use the same integer coefficients, offsets
 * and shifts, so a pixel's result does not depend on which one handled it.
 */
#include "BgraToI420.h"

#include <cstddef>
#include <immintrin.h>

namespace quillet::ffmpeg {

namespace {

// BT.709 studio-range coefficients at 15 fractional bits:
// Y = 16 + 219/255 (0.2126 R + 0.7152 G + 0.0722 B), U and V scaled by 224/255.
constexpr int32_t kYR = 5983, kYG = 20127, kYB = 2032;
// The U factors add up to 0 and the V factors to -1, so greys land on 128. For white the V sum is
// only -1020, far less than the rounding half of 65536. Keep these sums when changing a factor, or
// greys take on a tint.
constexpr int32_t kUR = -3298, kUG = -11094, kUB = 14392;
constexpr int32_t kVR = 14392, kVG = -13073, kVB = -1320;
// The studio-range floor of 16 plus one half, so that the right shift rounds to nearest.
constexpr int32_t kYOffset = (16 << 15) + (1 << 14);
// Chroma works on sums of four pixels, hence two more bits.
constexpr int32_t kCOffset = (128 << 17) + (1 << 16);

// Black gives 16 and white (28142 * 255 + 540672) >> 15 = 235, so the cast needs no clamp.
inline uint8_t lumaOf(const uint8_t* p) {
    return static_cast<uint8_t>((kYR * p[2] + kYG * p[1] + kYB * p[0] + kYOffset) >> 15);
}

void lumaRowPortable(const uint8_t* src, uint8_t* y, int from, int width) {
    for (int x = from; x < width; ++x) {
        y[x] = lumaOf(src + 4 * x);
    }
}

void chromaRowPortable(const uint8_t* s0, const uint8_t* s1, uint8_t* u, uint8_t* v, int from,
                       int chromaWidth) {
    // Each step covers two pixels, 8 bytes, in both rows. Pure blue sums to 1020 and gives U =
    // 240, and pure yellow gives 16, so the results fit a byte unclamped.
    for (int x = from; x < chromaWidth; ++x) {
        const uint8_t* a = s0 + 8 * x;
        const uint8_t* b = s1 + 8 * x;
        int32_t blue = a[0] + a[4] + b[0] + b[4];
        int32_t green = a[1] + a[5] + b[1] + b[5];
        int32_t red = a[2] + a[6] + b[2] + b[6];
        u[x] = static_cast<uint8_t>((kUR * red + kUG * green + kUB * blue + kCOffset) >> 17);
        v[x] = static_cast<uint8_t>((kVR * red + kVG * green + kVB * blue + kCOffset) >> 17);
    }
}

// Coefficient pairs for _mm256_madd_epi16 on 16-bit B G R A lanes.
__attribute__((target("avx2"))) inline __m256i coefficients(int32_t b, int32_t g, int32_t r) {
    return _mm256_setr_epi16(b, g, r, 0, b, g, r, 0, b, g, r, 0, b, g, r, 0);
}

// Eight pixels of 16-bit channels (two registers) to eight 32-bit dot products.
__attribute__((target("avx2"))) inline __m256i dot8(__m256i lo, __m256i hi, __m256i k) {
    // The multiply leaves B+G and R+0 for each pixel, and the horizontal add joins them. Unpacking
    // put pixels 0 1 4 5 in lo and 2 3 6 7 in hi; adding within 128-bit lanes brings them back to
    // the order 0 to 7.
    return _mm256_hadd_epi32(_mm256_madd_epi16(lo, k), _mm256_madd_epi16(hi, k));
}

// Packs four registers of 32-bit values (in the lane order hadd leaves them) to
// 32 bytes in pixel order.
__attribute__((target("avx2"))) inline __m256i pack32(__m256i a, __m256i b, __m256i c, __m256i d) {
    __m256i ab = _mm256_packs_epi32(a, b);
    __m256i cd = _mm256_packs_epi32(c, d);
    __m256i bytes = _mm256_packus_epi16(ab, cd);
    // Packing works within 128-bit lanes, so the groups of four bytes come out as the low halves
    // of a, b, c, d and then their high halves. The permutation puts each high half behind its low
    // half.
    return _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

// Two source rows at once: both luma rows and the chroma row between them,
// from one load and unpack of each pixel.
__attribute__((target("avx2"))) void rowPairAvx2(const uint8_t* s0, const uint8_t* s1, uint8_t* y0,
                                                 uint8_t* y1, uint8_t* u, uint8_t* v, int width) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ky = coefficients(kYB, kYG, kYR);
    const __m256i ku = coefficients(kUB, kUG, kUR);
    const __m256i kv = coefficients(kVB, kVG, kVR);
    const __m256i yOffset = _mm256_set1_epi32(kYOffset);
    const __m256i cOffset = _mm256_set1_epi32(kCOffset);
    // The two horizontal adds leave blocks in the order 0 1 4 5 2 3 6 7 (and
    // likewise for 8-15) once packed; one byte shuffle restores it.
    const __m128i order = _mm_setr_epi8(0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15);
    int x = 0;
    // A width of 100 runs three rounds to x = 96; the plain rows then finish 4 luma and 2 chroma
    // samples.
    for (; x + 32 <= width; x += 32) {
        __m256i ya[4];
        __m256i yb[4];
        __m256i us[4];
        __m256i vs[4];
        for (int i = 0; i < 4; ++i) {
            const int at = 4 * (x + 8 * i);
            __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s0 + at));
            __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s1 + at));
            __m256i aLo = _mm256_unpacklo_epi8(a, zero);
            __m256i aHi = _mm256_unpackhi_epi8(a, zero);
            __m256i bLo = _mm256_unpacklo_epi8(b, zero);
            __m256i bHi = _mm256_unpackhi_epi8(b, zero);
            ya[i] = _mm256_srai_epi32(_mm256_add_epi32(dot8(aLo, aHi, ky), yOffset), 15);
            yb[i] = _mm256_srai_epi32(_mm256_add_epi32(dot8(bLo, bHi, ky), yOffset), 15);
            // Two bytes add up to at most 510, which fits the 16-bit lanes. The horizontal half of
            // the 2x2 sum waits until after the multiply, and nothing is rounded before that, so
            // it matches the plain code exactly.
            __m256i lo = _mm256_add_epi16(aLo, bLo);
            __m256i hi = _mm256_add_epi16(aHi, bHi);
            us[i] = dot8(lo, hi, ku);
            vs[i] = dot8(lo, hi, kv);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(y0 + x), pack32(ya[0], ya[1], ya[2], ya[3]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(y1 + x), pack32(yb[0], yb[1], yb[2], yb[3]));
        // Adjacent pixels added: each 32-bit value is now one 2x2 block.
        __m256i u01 =
            _mm256_srai_epi32(_mm256_add_epi32(_mm256_hadd_epi32(us[0], us[1]), cOffset), 17);
        __m256i u23 =
            _mm256_srai_epi32(_mm256_add_epi32(_mm256_hadd_epi32(us[2], us[3]), cOffset), 17);
        __m256i v01 =
            _mm256_srai_epi32(_mm256_add_epi32(_mm256_hadd_epi32(vs[0], vs[1]), cOffset), 17);
        __m256i v23 =
            _mm256_srai_epi32(_mm256_add_epi32(_mm256_hadd_epi32(vs[2], vs[3]), cOffset), 17);
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(u + x / 2),
            _mm_shuffle_epi8(_mm256_castsi256_si128(pack32(u01, u23, zero, zero)), order));
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(v + x / 2),
            _mm_shuffle_epi8(_mm256_castsi256_si128(pack32(v01, v23, zero, zero)), order));
    }
    lumaRowPortable(s0, y0, x, width);
    lumaRowPortable(s1, y1, x, width);
    chromaRowPortable(s0, s1, u, v, x / 2, width / 2);
}

bool hasAvx2() {
    // The processor is asked once, on the first call, and the answer is kept.
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
}

template <typename RowPair>
void convert(const uint8_t* bgra, int bgraStride, uint8_t* y, int yStride, uint8_t* u, int uStride,
             uint8_t* v, int vStride, int width, int height, RowPair rowPair) {
    // Rows 6 and 7 fill chroma row 3. The offsets are widened before multiplying so that large
    // pictures do not overflow int.
    for (int row = 0; row + 1 < height; row += 2) {
        const uint8_t* s0 = bgra + static_cast<std::ptrdiff_t>(row) * bgraStride;
        uint8_t* y0 = y + static_cast<std::ptrdiff_t>(row) * yStride;
        rowPair(s0, s0 + bgraStride, y0, y0 + yStride,
                u + static_cast<std::ptrdiff_t>(row / 2) * uStride,
                v + static_cast<std::ptrdiff_t>(row / 2) * vStride, width);
    }
}

void rowPairPortable(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1, uint8_t* u,
                     uint8_t* v, int width) {
    lumaRowPortable(s0, y0, 0, width);
    lumaRowPortable(s1, y1, 0, width);
    chromaRowPortable(s0, s1, u, v, 0, width / 2);
}

} // namespace

void bgraToI420Bt709(const uint8_t* bgra, int bgraStride, uint8_t* y, int yStride, uint8_t* u,
                     int uStride, uint8_t* v, int vStride, int width, int height) {
    // This check must guard rowPairAvx2, whose instructions would fault on a processor without
    // AVX2.
    if (hasAvx2()) {
        convert(bgra, bgraStride, y, yStride, u, uStride, v, vStride, width, height, rowPairAvx2);
    } else {
        bgraToI420Bt709Portable(bgra, bgraStride, y, yStride, u, uStride, v, vStride, width,
                                height);
    }
}

void bgraToI420Bt709Portable(const uint8_t* bgra, int bgraStride, uint8_t* y, int yStride,
                             uint8_t* u, int uStride, uint8_t* v, int vStride, int width,
                             int height) {
    convert(bgra, bgraStride, y, yStride, u, uStride, v, vStride, width, height, rowPairPortable);
}

} // namespace quillet::ffmpeg
