#include "PainterMovie.h"

#include "capture/StreamMovieWriter.h"
#include "platform/ffmpeg/FFmpegMovieFileWriter.h"
#include "support/InputKeepingWriter.h"
#include "support/RunTask.h"
#include "writer/TestSamples.h"

#include <QFile>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>

namespace quillet::test {

namespace {

// Six levels a channel, far enough apart for any of our encoders.
constexpr int kLevels[6] = {20, 63, 106, 149, 192, 235};

int nearestLevel(int value) {
    int best = 0;
    for (int i = 1; i < 6; ++i) {
        if (std::abs(kLevels[i] - value) < std::abs(kLevels[best] - value)) {
            best = i;
        }
    }
    return std::abs(kLevels[best] - value) <= 18 ? best : -1;
}

} // namespace

int PainterMovie::numberAt(double seconds) {
    const int n = static_cast<int>(std::floor(seconds * kFps + 1e-9));
    return n >= kHeldFrom && n < kHeldUntil ? kHeldFrom : n;
}

QColor PainterMovie::colourOf(int number) {
    return QColor(kLevels[number % 6], kLevels[(number / 6) % 6], kLevels[(number / 36) % 6]);
}

int PainterMovie::numberOf(QColor colour) {
    const int r = nearestLevel(colour.red());
    const int g = nearestLevel(colour.green());
    const int b = nearestLevel(colour.blue());
    return r < 0 || g < 0 || b < 0 ? -1 : r + 6 * g + 36 * b;
}

bool PainterMovie::write(const QString& path, int width, int height, double seconds) {
    const double origin = 100.0;
    std::atomic<double> clock{origin};
    InputKeepingWriter* file = nullptr;
    std::vector<Error> failures;
    auto writer = StreamMovieWriter::create(
        path, width, height, kFps, {}, {},
        [&](StreamMovieWriter*, const Error& e) { failures.push_back(e); },
        [&](const QString& p) {
            auto w = std::make_unique<InputKeepingWriter>(
                std::make_unique<ffmpeg::FFmpegMovieFileWriter>(p));
            file = w.get();
            return w;
        },
        [&] { return clock.load(); });
    auto feed = [&](const SampleBuffer& s, size_t input) {
        while (!file->inputs[input]->isReadyForMoreMediaData()) {
            std::this_thread::yield();
        }
        writer->queue().sync([&] { writer->consume(s, s.type); });
    };
    int nextFrame = 0;
    int64_t first = 0;
    const QRectF whole(0, 0, width, height);
    for (int step = 0; step * 0.01 < seconds - 1e-9; ++step, first += 480) {
        const double t = step * 0.01;
        clock = origin + t;
        while (double(nextFrame) / kFps <= t + 1e-9) {
            if (nextFrame <= kHeldFrom || nextFrame >= kHeldUntil) {
                feed(screenFrame(origin + double(nextFrame) / kFps, colourOf(nextFrame), width,
                                 height, FrameStatus::complete, whole),
                     0);
            }
            ++nextFrame;
        }
        const float level = t + 1e-9 >= kToneAt ? 0.3f : 0.0f;
        feed(tone(StreamOutputType::audio, origin + t, 480, 1000, level, 2, 48000, first), 1);
        feed(tone(StreamOutputType::microphone, origin + t, 480, 500, 0.0f, 1, 48000, first), 2);
    }
    clock = origin + seconds;
    runTask(writer->finish(origin + seconds), 60000);
    EXPECT_TRUE(failures.empty());
    return failures.empty() && QFile::exists(path);
}

} // namespace quillet::test
