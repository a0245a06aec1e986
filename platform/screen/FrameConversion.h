#pragma once

#include "capture/PixelBuffer.h"

#include <cstdint>

namespace quillet {

// Copies BGRX pixels as read from the X server into an opaque BGRA frame,
// scaling (box-filtered) when the sizes differ.
void convertFrame(const uint8_t* source, int sourceStride, int sourceWidth, int sourceHeight,
                  PixelBuffer& frame);

} // namespace quillet
