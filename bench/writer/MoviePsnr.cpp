/*
 * Measures how closely a recorded movie matches the pictures it was made from. Each decoded frame
 * is converted to BGRA, its number is read back from the blocks in the picture, and ScreenContent
 * renders that same number as the reference. Squared errors add up over the whole movie, once for
 * RGB and once for luma, and become decibels only at the end. Frames without a usable number are
 * counted but add no error.
 */
#include "MoviePsnr.h"

#include "platform/ffmpeg/FFmpegHandles.h"
#include "support/MovieDecoding.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace quillet::bench {

using ffmpeg::InputFormatPtr;
using ffmpeg::SwsPtr;

PsnrResult moviePsnr(const QString& path, const ScreenContent& content, bool still) {
    PsnrResult result;
    const int w = content.width(), h = content.height();
    std::vector<uint8_t> decoded(static_cast<size_t>(w) * h * 4);
    std::vector<uint8_t> reference(decoded.size());
    double squared = 0;
    int64_t samples = 0;
    double squaredY = 0;
    int64_t samplesY = 0;
    SwsPtr sws;
    // Runs once per decoded frame and keeps its running sums in the captured locals, so the final
    // figures come from the pooled error and not from an average of per-frame values.
    auto take = [&](const AVFrame& f) {
        const AVFrame* frame = &f;
        ++result.frames;
        if (!sws) {
            sws.reset(sws_getContext(
                frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), w, h,
                AV_PIX_FMT_BGRA, SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr,
                nullptr, nullptr));
            // The matrix and range are not arguments of sws_getContext, so they are set here, from
            // the first frame. The output is full range; brightness 0 and contrast and saturation
            // of 1 << 16 (1.0 in 16.16 fixed point) leave the picture unadjusted.
            int matrix = frame->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_ITU601;
            int full = frame->color_range == AVCOL_RANGE_JPEG;
            sws_setColorspaceDetails(sws.get(), sws_getCoefficients(matrix), full,
                                     sws_getCoefficients(SWS_CS_ITU709), 1, 0, 1 << 16, 1 << 16);
        }
        uint8_t* planes[1] = {decoded.data()};
        int strides[1] = {w * 4};
        sws_scale(sws.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
        int64_t n = ScreenContent::frameNumberOf(decoded.data(), w * 4, w);
        // A still recording shows frame 0 throughout, so any other number there means the blocks
        // were misread.
        if (n < 0 || (still && n != 0)) {
            ++result.unmatched;
            return;
        }
        content.render(n, reference.data(), w * 4, still);
        for (size_t i = 0; i < decoded.size(); i += 4) {
            // Alpha, the fourth byte, is left out, which is why samples grows by three per pixel.
            for (int c = 0; c < 3; ++c) {
                double d = double(decoded[i + c]) - reference[i + c];
                squared += d * d;
            }
        }
        samples += static_cast<int64_t>(w) * h * 3;
        // Luma is compared straight from the decoded plane, without scaling, so it needs equal
        // dimensions and 8-bit planar samples.
        if (frame->width == w && frame->height == h && frame->format == AV_PIX_FMT_YUV420P) {
            const bool bt709 = frame->colorspace == AVCOL_SPC_BT709;
            const bool full = frame->color_range == AVCOL_RANGE_JPEG;
            const double kr = bt709 ? 0.2126 : 0.299, kb = bt709 ? 0.0722 : 0.114;
            const double kg = 1 - kr - kb;
            const double scale = full ? 255.0 : 219.0, offset = full ? 0 : 16;
            for (int y = 0; y < h; ++y) {
                const uint8_t* ref = reference.data() + static_cast<size_t>(y) * w * 4;
                const uint8_t* got =
                    frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0];
                for (int x = 0; x < w; ++x) {
                    // The reference is BGRA, so red is at + 2 and blue at + 0. White gives 16 +
                    // 219 = 235 in limited range and 255 in full range.
                    double luma =
                        offset + scale *
                                     (kr * ref[4 * x + 2] + kg * ref[4 * x + 1] + kb * ref[4 * x]) /
                                     255.0;
                    double d = luma - got[x];
                    squaredY += d * d;
                }
            }
            samplesY += static_cast<int64_t>(w) * h;
        }
    };
    try {
        const InputFormatPtr in = test::openMovie(path);
        test::decodeStream(*in, test::videoStreamOf(*in, path), take, {.threads = 0});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        // The psnr fields are still 0 here, while frames and unmatched keep what was counted
        // before the error.
        return result;
    }
    double mse = samples ? squared / static_cast<double>(samples) : 0;
    // A mean squared error of 1 gives about 48.13 dB. Zero error would be infinite, so 99 is
    // reported instead.
    result.psnr = mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99.0;
    double mseY = samplesY ? squaredY / static_cast<double>(samplesY) : 0;
    result.psnrY = mseY > 0 ? 10 * std::log10(255.0 * 255.0 / mseY) : 99.0;
    return result;
}

} // namespace quillet::bench
