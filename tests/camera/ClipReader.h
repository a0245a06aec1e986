#pragma once

#include <QString>
#include <string>
#include <vector>

namespace quillet::test {

// A camera clip read back with libavformat and libavcodec.
struct ClipFrame {
    double time = 0;
    // The synthetic camera's frame number, read from the decoded picture.
    int counter = -1;
};

struct Clip {
    std::string container; // libavformat's name, "mov,mp4,m4a,3gp,3g2,mj2"
    std::string codec;
    int width = 0;
    int height = 0;
    double duration = 0;
    std::vector<ClipFrame> frames;
};

// Throws std::runtime_error when the file does not open or decode.
Clip readClip(const QString& path);

} // namespace quillet::test
