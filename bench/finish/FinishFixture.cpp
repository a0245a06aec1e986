// Makes the finishing benchmark's input: a 1920x1080 30 fps screen movie
// written by our own stream movie writer (a picture only when the screen
// changes, system audio and a microphone, so the mix and both sources as
// sound tracks) of a screen that scrolls for two seconds and then rests for
// one, again and again.
//
//   finish_fixture MOVIE SECONDS
#include "bench/writer/ScreenContent.h"
#include "capture/StreamMovieWriter.h"
#include "platform/ffmpeg/FFmpegMovieFileWriter.h"
#include "support/InputKeepingWriter.h"
#include "support/RunTask.h"

#include <QGuiApplication>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace quillet;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFps = 30;

SampleBuffer frameAt(double host, std::shared_ptr<const PixelBuffer> pixels) {
    SampleBuffer s;
    s.type = StreamOutputType::screen;
    s.presentationTime = MediaTime::fromSeconds(host, SampleBuffer::hostTimescale);
    s.duration = MediaTime(1, kFps);
    s.attachments.push_back(FrameInfo{0, QRectF(0, 0, kWidth, kHeight)});
    s.pixels = std::move(pixels);
    return s;
}

SampleBuffer soundAt(StreamOutputType type, double host, int channels, double frequency,
                     int64_t first) {
    SampleBuffer s;
    s.type = type;
    s.presentationTime = MediaTime::fromSeconds(host, SampleBuffer::hostTimescale);
    s.duration = MediaTime(480, 48000);
    auto audio = std::make_shared<AudioBuffer>();
    audio->sampleRate = 48000;
    audio->channels = channels;
    audio->samples.resize(480 * size_t(channels));
    for (int i = 0; i < 480; ++i) {
        // A tone that comes and goes, as speech does.
        const double t = double(first + i) / 48000;
        const double envelope = std::fmod(t, 1.0) < 0.6 ? 0.2 : 0.0;
        const float v = float(envelope * std::sin(2 * M_PI * frequency * t));
        for (int c = 0; c < channels; ++c) {
            audio->samples[size_t(i * channels + c)] = v;
        }
    }
    s.audio = std::move(audio);
    return s;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: finish_fixture MOVIE SECONDS\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const double seconds = std::atof(argv[2]);
    const double origin = 1000.0;
    std::atomic<double> clock{origin};
    test::InputKeepingWriter* file = nullptr;
    bool failed = false;
    auto writer = StreamMovieWriter::create(
        path, kWidth, kHeight, kFps, {}, {},
        [&](StreamMovieWriter*, const Error& e) {
            std::fprintf(stderr, "finish_fixture: %s\n", e.what());
            failed = true;
        },
        [&](const QString& p) {
            auto w = std::make_unique<test::InputKeepingWriter>(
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
    const bench::ScreenContent content(kWidth, kHeight);
    int64_t page = 0;
    int64_t sound = 0;
    const int frames = int(seconds * kFps);
    for (int n = 0; n < frames && !failed; ++n) {
        const double t = double(n) / kFps;
        while (double(sound) / 48000 < t) {
            const double at = origin + double(sound) / 48000;
            clock = at;
            feed(soundAt(StreamOutputType::audio, at, 2, 440, sound), 1);
            feed(soundAt(StreamOutputType::microphone, at, 1, 660, sound), 2);
            sound += 480;
        }
        // Two seconds of scrolling, one at rest.
        if (n == 0 || n % (3 * kFps) < 2 * kFps) {
            auto pixels = std::make_shared<PixelBuffer>(kWidth, kHeight);
            content.render(page++, pixels->data(), pixels->stride());
            clock = origin + t;
            feed(frameAt(origin + t, std::move(pixels)), 0);
        }
    }
    clock = origin + seconds;
    test::runTask(writer->finish(origin + seconds), 600000);
    return failed ? 1 : 0;
}
