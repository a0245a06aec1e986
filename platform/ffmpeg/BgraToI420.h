#pragma once

#include <cstdint>

namespace quillet::ffmpeg {

// BGRA (alpha ignored) to 8-bit YUV 4:2:0 with the BT.709 matrix in limited
// range, each chroma sample the mean of its 2x2 block. Width and height must
// be even; the source must be at least that large.
void bgraToI420Bt709(const uint8_t* bgra, int bgraStride, uint8_t* y, int yStride, uint8_t* u,
                     int uStride, uint8_t* v, int vStride, int width, int height);

// The plain C rows, for comparison with the vector code.
void bgraToI420Bt709Portable(const uint8_t* bgra, int bgraStride, uint8_t* y, int yStride,
                             uint8_t* u, int uStride, uint8_t* v, int vStride, int width,
                             int height);

} // namespace quillet::ffmpeg
