// BGRA to YUV 4:2:0 at 1080p: the candidates for the screen track. Each
// reports its largest error against an exact BT.709 conversion of the same
// picture; a converter is exact enough when that stays within one step.
#include "ScreenContent.h"
#include "platform/ffmpeg/BgraToI420.h"

#include <benchmark/benchmark.h>
#include <libyuv/convert_from_argb.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace quillet;

namespace {

// Both sides must stay even: the chroma planes hold a quarter of the pixels, and the error check
// walks whole 2x2 blocks without handling an odd edge.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Serves as input and as output: source() fills only bgra, while a converter fills only y, u and
// v. The planes are tightly packed, so a stride equals the width of its plane.
struct Picture {
    std::vector<uint8_t> bgra;
    std::vector<uint8_t> y, u, v;
    Picture()
        : bgra(kWidth * kHeight * 4)
        , y(kWidth * kHeight)
        , u(kWidth * kHeight / 4)
        , v(kWidth * kHeight / 4) {}
};

// Rendered once, on the first call, and shared by all the benchmarks so that their errors compare.
// run() calls it before its timed loop, which keeps the rendering out of the measurement.
const Picture& source() {
    static const Picture picture = [] {
        Picture p;
        bench::ScreenContent content(kWidth, kHeight);
        content.render(17, p.bgra.data(), kWidth * 4);
        return p;
    }();
    return picture;
}

// In steps of an 8-bit sample, so 1.0 is one code value.
struct Errors {
    double lumaMax = 0, chromaMax = 0, chromaMean = 0;
};

// Differences from BT.709 limited range, chroma against 2x2 means.
Errors errorsAgainstBt709(const Picture& out) {
    const auto& s = source().bgra;
    Errors e;
    double chromaSum = 0;
    for (int y = 0; y < kHeight; y += 2) {
        for (int x = 0; x < kWidth; x += 2) {
            double r = 0, g = 0, b = 0;
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    const uint8_t* p = &s[((y + dy) * kWidth + x + dx) * 4];
                    double pr = p[2] / 255.0, pg = p[1] / 255.0, pb = p[0] / 255.0;
                    // Black gives 16 and white 16 + 219 = 235. The exact value is not rounded, so
                    // even a perfectly rounded output byte can show an error of up to 0.5.
                    double luma = 16 + 219 * (0.2126 * pr + 0.7152 * pg + 0.0722 * pb);
                    e.lumaMax =
                        std::max(e.lumaMax, std::abs(luma - out.y[(y + dy) * kWidth + x + dx]));
                    // Each of the four pixels adds a quarter, which leaves the block's mean colour
                    // for the chroma check.
                    r += pr / 4;
                    g += pg / 4;
                    b += pb / 4;
                }
            }
            double l = 0.2126 * r + 0.7152 * g + 0.0722 * b;
            // The divisors are 2 * (1 - 0.0722) and 2 * (1 - 0.2126), which bring the differences
            // into -0.5 to 0.5. Pure blue has l = 0.0722, so 0.9278 / 1.8556 = 0.5 and cb is 128 +
            // 112 = 240. The index is worked out from left to right: y = 2, x = 4 gives 1 * 1920 /
            // 2 + 2 = 962, the third sample of the second chroma row.
            double cb = std::abs(128 + 224 * (b - l) / 1.8556 - out.u[y / 2 * kWidth / 2 + x / 2]);
            double cr = std::abs(128 + 224 * (r - l) / 1.5748 - out.v[y / 2 * kWidth / 2 + x / 2]);
            e.chromaMax = std::max({e.chromaMax, cb, cr});
            chromaSum += cb + cr;
        }
    }
    // There are kWidth * kHeight / 4 blocks with two chroma values each, hence the division by
    // half the pixel count.
    e.chromaMean = chromaSum / (kWidth * kHeight / 2.0);
    return e;
}

// Times convert over the whole picture, then measures the errors once, on what the last iteration
// left in out. The planes are allocated before the loop, so allocation is not timed.
template <typename Convert>
void run(benchmark::State& state, Convert convert) {
    Picture out;
    const uint8_t* in = source().bgra.data();
    for (auto _ : state) {
        convert(in, out);
        // Together these two make the compiler treat the written planes as read, so it cannot drop
        // the conversion.
        benchmark::DoNotOptimize(out.y.data());
        benchmark::ClobberMemory();
    }
    Errors e = errorsAgainstBt709(out);
    state.counters["luma_max_err"] = e.lumaMax;
    state.counters["chroma_max_err"] = e.chromaMax;
    state.counters["chroma_mean_err"] = e.chromaMean;
}

void Ours(benchmark::State& state) {
    run(state, [](const uint8_t* in, Picture& o) {
        ffmpeg::bgraToI420Bt709(in, kWidth * 4, o.y.data(), kWidth, o.u.data(), kWidth / 2,
                                o.v.data(), kWidth / 2, kWidth, kHeight);
    });
}

void OursPortable(benchmark::State& state) {
    run(state, [](const uint8_t* in, Picture& o) {
        ffmpeg::bgraToI420Bt709Portable(in, kWidth * 4, o.y.data(), kWidth, o.u.data(), kWidth / 2,
                                        o.v.data(), kWidth / 2, kWidth, kHeight);
    });
}

// libyuv has BT.601 (and full-range BT.601) only for RGB to YUV.
void LibyuvBt601(benchmark::State& state) {
    // libyuv names ARGB after the little-endian word, so its bytes in memory are B, G, R, A, as in
    // the source. The errors reported here include the difference between the BT.601 and BT.709
    // matrices, not just rounding.
    run(state, [](const uint8_t* in, Picture& o) {
        libyuv::ARGBToI420(in, kWidth * 4, o.y.data(), kWidth, o.u.data(), kWidth / 2, o.v.data(),
                           kWidth / 2, kWidth, kHeight);
    });
}

struct SwsFree {
    void operator()(SwsContext* c) const { sws_freeContext(c); }
};

// The context is built once, outside the timed loop, so only the scaling call is measured. Input
// and output have the same size; flags choose the filter, which still matters for halving the
// chroma.
void Swscale(benchmark::State& state, int flags) {
    std::unique_ptr<SwsContext, SwsFree> sws(sws_getContext(kWidth, kHeight, AV_PIX_FMT_BGRA,
                                                            kWidth, kHeight, AV_PIX_FMT_YUV420P,
                                                            flags, nullptr, nullptr, nullptr));
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    // Without this swscale would use its default BT.601 matrix. The 1 marks the source as full
    // range and the 0 after the second table makes the output limited range; brightness stays at
    // 0, and contrast and saturation at 1.0 in 16.16 fixed point.
    sws_setColorspaceDetails(sws.get(), bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    run(state, [&](const uint8_t* in, Picture& o) {
        const uint8_t* planes[1] = {in};
        int strides[1] = {kWidth * 4};
        uint8_t* outPlanes[3] = {o.y.data(), o.u.data(), o.v.data()};
        int outStrides[3] = {kWidth, kWidth / 2, kWidth / 2};
        sws_scale(sws.get(), planes, strides, 0, kHeight, outPlanes, outStrides);
    });
}

void SwscaleBicubic(benchmark::State& s) {
    Swscale(s, SWS_BICUBIC);
}
void SwscaleBilinear(benchmark::State& s) {
    Swscale(s, SWS_BILINEAR);
}
void SwscaleFastBilinear(benchmark::State& s) {
    Swscale(s, SWS_FAST_BILINEAR);
}
void SwscalePoint(benchmark::State& s) {
    Swscale(s, SWS_POINT);
}

BENCHMARK(Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(OursPortable)->Unit(benchmark::kMillisecond);
BENCHMARK(LibyuvBt601)->Unit(benchmark::kMillisecond);
BENCHMARK(SwscaleBicubic)->Unit(benchmark::kMillisecond);
BENCHMARK(SwscaleBilinear)->Unit(benchmark::kMillisecond);
BENCHMARK(SwscaleFastBilinear)->Unit(benchmark::kMillisecond);
BENCHMARK(SwscalePoint)->Unit(benchmark::kMillisecond);

} // namespace
