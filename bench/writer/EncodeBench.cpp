// The screen movie writer at 1920x1080, fed in real time as a capture stream
// would feed it: CPU seconds per recorded second, frames dropped, and the
// picture quality against the frames that went in. Content that changes
// every frame (a scrolling page with a window moving over it) and a still
// screen (one complete frame, then only idle ones), each with system audio
// and a microphone running; x264's presets, and its frame threads against
// the sliced threads the product uses.
#include "CountingFileWriter.h"
#include "MoviePsnr.h"
#include "ScreenContent.h"
#include "base/HostClock.h"
#include "bench/CpuSeconds.h"
#include "capture/StreamMovieWriter.h"
#include "platform/ffmpeg/FFmpegMovieFileWriter.h"
#include "support/RunTask.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <thread>

using namespace quillet;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr double kSeconds = 6.0;
// Keeps memory bounded: 60 pictures of 1920 * 1080 * 4 bytes are already about 500 MB. The content
// repeats every second at 60 fps and every two seconds at 30.
constexpr int kCycle = 60;
const char* const kPresets[] = {"veryfast", "superfast", "faster", "ultrafast"};

// The same content object renders the frames that go in and is the reference for the quality
// measurement afterwards.
const bench::ScreenContent& content() {
    static const bench::ScreenContent c(kWidth, kHeight);
    return c;
}

// The frames shown, rendered once: frame i shows content frame i % kCycle.
const std::vector<std::shared_ptr<const PixelBuffer>>& frames() {
    static const auto cycle = [] {
        std::vector<std::shared_ptr<const PixelBuffer>> out;
        for (int i = 0; i < kCycle; ++i) {
            auto p = std::make_shared<PixelBuffer>(kWidth, kHeight);
            content().render(i, p->data(), p->stride());
            out.push_back(std::move(p));
        }
        return out;
    }();
    return cycle;
}

// A complete sample has status 0 and shares a picture from the cycle without copying it: index 61
// shows content frame 1. An idle one has status 1 and no pixels, only its time and frame info.
SampleBuffer screenSample(double at, int64_t index, bool complete) {
    SampleBuffer s;
    s.type = StreamOutputType::screen;
    s.presentationTime = MediaTime::fromSeconds(at, SampleBuffer::hostTimescale);
    FrameInfo info;
    info.status = complete ? 0 : 1;
    info.contentRect = QRectF(0, 0, kWidth, kHeight);
    s.attachments.push_back(info);
    if (complete) {
        s.pixels = frames()[static_cast<size_t>(index % kCycle)];
    }
    return s;
}

// Makes 10 ms of a 440 Hz tone, 480 samples at 48 kHz, with the same value in each interleaved
// channel. first is the number of samples that came before, so the sine continues across blocks
// without a jump.
SampleBuffer soundSample(StreamOutputType type, double at, int channels, int64_t first) {
    SampleBuffer s;
    s.type = type;
    s.presentationTime = MediaTime::fromSeconds(at, SampleBuffer::hostTimescale);
    auto audio = std::make_shared<AudioBuffer>();
    audio->channels = channels;
    audio->samples.resize(480 * static_cast<size_t>(channels));
    for (int i = 0; i < 480; ++i) {
        float v = 0.2f * static_cast<float>(std::sin(2 * M_PI * 440 * double(first + i) / 48000));
        for (int c = 0; c < channels; ++c) {
            audio->samples[static_cast<size_t>(i * channels + c)] = v;
        }
    }
    s.audio = std::move(audio);
    return s;
}

void Record(benchmark::State& state) {
    const int fps = static_cast<int>(state.range(0));
    const bool still = state.range(1) != 0;
    const char* preset = kPresets[state.range(2)];
    const bool frameThreads = state.range(3) != 0;
    state.SetLabel(std::string(preset) + (still ? " still" : " changing") +
                   (frameThreads ? " frame threads" : ""));
    frames();
    for (auto _ : state) {
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("Screen.mp4"));
        bench::CountingFileWriter* counting = nullptr;
        auto writer = StreamMovieWriter::create(
            path, kWidth, kHeight, fps, {}, {}, {}, [&](const QString& p) {
                ffmpeg::FFmpegWriterOptions options;
                options.preset = preset;
                options.slicedThreads = !frameThreads;
                auto w = std::make_unique<bench::CountingFileWriter>(
                    std::make_unique<ffmpeg::FFmpegMovieFileWriter>(p, options));
                counting = w.get();
                return w;
            });
        const double cpuBefore = bench::cpuSeconds();
        const double start = HostClock::now();
        int fed = 0;
        int64_t sound = 0;
        for (int64_t i = 0; i < static_cast<int64_t>(kSeconds * fps); ++i) {
            const double at = start + static_cast<double>(i) / fps;
            while (static_cast<double>(sound) / 48000 < at - start) {
                double soundAt = start + static_cast<double>(sound) / 48000;
                auto a = soundSample(StreamOutputType::audio, soundAt, 2, sound);
                auto m = soundSample(StreamOutputType::microphone, soundAt, 1, sound);
                writer->queue().post([writer, a, m] {
                    writer->consume(a, a.type);
                    writer->consume(m, m.type);
                });
                sound += 480;
            }
            std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                    std::chrono::duration<double>(at))));
            bool complete = !still || i == 0;
            auto f = screenSample(at, i, complete);
            fed += complete ? 1 : 0;
            writer->queue().post([writer, f] { writer->consume(f, f.type); });
        }
        const double end = start + kSeconds;
        test::runTask(writer->finish(end), 120000);
        const double cpu = bench::cpuSeconds() - cpuBefore;
        const double wall = HostClock::now() - start;
        state.counters["cpu_s_per_s"] = cpu / kSeconds;
        state.counters["dropped"] = fed - counting->videoTaken.load();
        state.counters["finish_s"] = wall - kSeconds;
        state.counters["MB_per_min"] =
            static_cast<double>(QFileInfo(path).size()) / 1e6 / kSeconds * 60;
        auto psnr = bench::moviePsnr(path, content(), still);
        state.counters["psnr_rgb"] = psnr.psnr;
        state.counters["psnr_y"] = psnr.psnrY;
        state.counters["unmatched"] = psnr.unmatched;
    }
}

// The third argument is an index into kPresets, so {30, 0, 2, 0} is changing content at 30 fps
// with "faster" and sliced threads. One iteration is enough because each records six real seconds,
// and the counters are assigned, not summed, so more would keep only the last.
BENCHMARK(Record)
    ->ArgNames({"fps", "still", "preset", "frame_threads"})
    ->Args({30, 0, 0, 0})
    ->Args({60, 0, 0, 0})
    ->Args({30, 1, 0, 0})
    ->Args({60, 1, 0, 0})
    ->Args({30, 0, 1, 0})
    ->Args({30, 0, 2, 0})
    ->Args({30, 0, 0, 1})
    ->Args({60, 0, 0, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace
