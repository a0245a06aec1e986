#include "FrameNumbers.h"

#include "ScreenContent.h"
#include "platform/ffmpeg/FFmpegHandles.h"
#include "support/MovieDecoding.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quillet::bench {

using ffmpeg::InputFormatPtr;
using ffmpeg::SwsPtr;

std::vector<int64_t> movieFrameNumbers(const QString& path) {
    std::vector<int64_t> numbers;
    SwsPtr sws;
    // Only the strip of blocks at the top is converted, at the movie's own
    // width: the blocks keep their size on every screen.
    constexpr int kStripRows = 32;
    int width = 0;
    std::vector<uint8_t> strip;
    try {
        const InputFormatPtr in = test::openMovie(path);
        const int index = test::videoStreamOf(*in, path);
        test::decodeStream(
            *in, index,
            [&](const AVFrame& frame) {
                if (!sws) {
                    width = frame.width;
                    strip.resize(static_cast<size_t>(width) * 4 * kStripRows);
                    sws.reset(sws_getContext(
                        frame.width, kStripRows, static_cast<AVPixelFormat>(frame.format), width,
                        kStripRows, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr));
                }
                uint8_t* planes[1] = {strip.data()};
                int strides[1] = {width * 4};
                sws_scale(sws.get(), frame.data, frame.linesize, 0, kStripRows, planes, strides);
                numbers.push_back(ScreenContent::frameNumberOf(strip.data(), width * 4, width));
            },
            {.threads = 0});
    } catch (const std::exception& e) {
        // What could be read still counts.
        std::fprintf(stderr, "%s\n", e.what());
    }
    return numbers;
}

SlotCount countSlots(const std::vector<int64_t>& numbers, double paintRate, double fps) {
    SlotCount count;
    count.frames = static_cast<int64_t>(numbers.size());
    int64_t first = -1;
    int64_t last = -1;
    int64_t distinct = 0;
    for (size_t i = 0; i < numbers.size(); ++i) {
        const int64_t n = numbers[i];
        // Unreadable frames stay in count.frames but are neither repeats nor distinct pictures.
        if (n < 0) {
            continue;
        }
        if (first < 0) {
            first = n;
        }
        if (last >= 0 && n == last) {
            ++count.repeats;
        } else {
            ++distinct;
        }
        last = std::max(last, n);
    }
    if (first >= 0) {
        // Numbers 0, 2, 2, 6 at paintRate 120 and fps 60 give 6 * 60 / 120 + 1 = 4 expected slots;
        // three pictures are distinct, so one slot is lost.
        count.expected = std::llround(static_cast<double>(last - first) * fps / paintRate) + 1;
        count.lost = std::max<int64_t>(0, count.expected - distinct);
    }
    return count;
}

} // namespace quillet::bench
