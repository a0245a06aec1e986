#pragma once

#include "ScreenContent.h"

#include <QString>

namespace quillet::bench {

struct PsnrResult {
    double psnr = 0; // dB over R, G and B of every matched frame
    // dB of the luma plane against the source luma in the movie's own matrix:
    // the encoder's fidelity without the loss 4:2:0 costs every recorder.
    double psnrY = 0;
    int frames = 0;    // decoded frames
    int unmatched = 0; // frames whose number could not be read
};

// Decodes the movie, reads each frame's number from its top blocks,
// renders that frame of `content` again and compares in RGB (each movie
// decoded with its own colour matrix: BT.709 when tagged, else BT.601).
PsnrResult moviePsnr(const QString& path, const ScreenContent& content, bool still);

} // namespace quillet::bench
