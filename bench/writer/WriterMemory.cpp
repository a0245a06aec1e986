// The movie writer's memory over a long recording, without waiting for it:
// ten minutes (--minutes) of 1920x1080 at 30 fps (--fps) with system audio
// and a microphone, fed through the recorder's writer (StreamMovieWriter on
// the FFmpeg writer with the product's settings) as fast as it takes them,
// and finished as a stop would finish it. The frames are the benchmark's
// screen content, taken from a buffer pool as the capture takes them; every
// 20 seconds of movie the screen stays still for 3, a pause long enough in
// real time for the encoder to be emptied and opened again as it is after a
// still moment. It measures what grows with the length of a recording and
// what an encoder that keeps its queue and look-ahead full holds (an upper
// bound of a live capture's, whose queue is mostly empty); the capture's own
// buffers and the application are measured by quillet_memory.
//   writer_memory FILE [--minutes=10] [--fps=30]
// prints a line per minute of movie ("minute=… rss=…") and then
// "rss_start=… rss_recording_peak=… rss_finish_peak=… rss_after=…
// wall_s=…" in MiB and seconds.
#include "CountingFileWriter.h"
#include "ResidentMemory.h"
#include "ScreenContent.h"
#include "base/HostClock.h"
#include "base/ProcessMemory.h"
#include "capture/FrameStatus.h"
#include "capture/StreamMovieWriter.h"
#include "platform/ffmpeg/FFmpegMedia.h"
#include "platform/screen/PixelBufferPool.h"
#include "support/RunTask.h"

#include <QGuiApplication>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

using namespace quillet;

namespace {

constexpr double kStillEvery = 20;
constexpr double kStillFor = 3;
constexpr auto kStillPause = std::chrono::milliseconds(800);
constexpr int kSoundFrames = 480;

SampleBuffer screenSample(double at, std::shared_ptr<const PixelBuffer> pixels) {
    SampleBuffer s;
    s.type = StreamOutputType::screen;
    s.presentationTime = MediaTime::fromSeconds(at, SampleBuffer::hostTimescale);
    FrameInfo info;
    info.status = static_cast<int>(pixels ? FrameStatus::complete : FrameStatus::idle);
    info.contentRect = QRectF(0, 0, 1920, 1080);
    s.attachments.push_back(info);
    s.pixels = std::move(pixels);
    return s;
}

SampleBuffer soundSample(StreamOutputType type, double at, int channels, int64_t first) {
    SampleBuffer s;
    s.type = type;
    s.presentationTime = MediaTime::fromSeconds(at, SampleBuffer::hostTimescale);
    s.duration = MediaTime(kSoundFrames, 48000);
    auto audio = std::make_shared<AudioBuffer>();
    audio->channels = channels;
    audio->samples.resize(static_cast<size_t>(kSoundFrames * channels));
    for (int i = 0; i < kSoundFrames; ++i) {
        const float v =
            0.2f * static_cast<float>(std::sin(2 * M_PI * 440 * double(first + i) / 48000));
        for (int c = 0; c < channels; ++c) {
            audio->samples[static_cast<size_t>(i * channels + c)] = v;
        }
    }
    s.audio = std::move(audio);
    return s;
}

} // namespace

int main(int argc, char** argv) {
    // As Quillet's own main() does.
    keepLargeBlocksMapped();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: writer_memory FILE [--minutes=10] [--fps=30]\n");
        return 2;
    }
    double minutes = 10;
    int fps = 30;
    for (int i = 2; i < argc; ++i) {
        QByteArray a(argv[i]);
        if (a.startsWith("--minutes=")) {
            minutes = a.mid(10).toDouble();
        } else if (a.startsWith("--fps=")) {
            fps = std::max(1, a.mid(6).toInt());
        }
    }
    const bench::ScreenContent content(1920, 1080);
    bench::MemorySampler memory;
    const double rssStart = bench::residentMiB();
    memory.reset();
    const double wallStart = HostClock::now();
    double recordingPeak = 0;
    double finishPeak = 0;
    try {
        bench::CountingFileWriter* file = nullptr;
        auto writer = StreamMovieWriter::create(
            QString::fromLocal8Bit(argv[1]), 1920, 1080, fps, {}, {}, {}, [&](const QString& p) {
                auto f =
                    std::make_unique<bench::CountingFileWriter>(ffmpeg::makeMovieFileWriter(p));
                file = f.get();
                return f;
            });
        PixelBufferPool pool;
        const double origin = HostClock::now();
        const int64_t frames = std::llround(minutes * 60 * fps);
        int64_t sound = 0;
        int minute = 0;
        auto post = [&](const SampleBuffer& s) {
            writer->queue().sync([&] { writer->consume(s, s.type); });
        };
        for (int64_t i = 0; i < frames; ++i) {
            const double media = static_cast<double>(i) / fps;
            while (static_cast<double>(sound) / 48000 < media) {
                const double at = origin + static_cast<double>(sound) / 48000;
                post(soundSample(StreamOutputType::audio, at, 2, sound));
                post(soundSample(StreamOutputType::microphone, at, 1, sound));
                sound += kSoundFrames;
            }
            const double phase = std::fmod(media, kStillEvery);
            const bool still = phase >= kStillEvery - kStillFor;
            if (still) {
                if (phase - kStillEvery + kStillFor < 1.0 / fps) {
                    // Real time passes too, so the encoder is emptied.
                    std::this_thread::sleep_for(kStillPause);
                }
                post(screenSample(origin + media, nullptr));
            } else {
                auto pixels = pool.take(1920, 1080);
                content.render(i, pixels->data(), pixels->stride());
                // As fast as the writer takes them, never dropped.
                while (!file->video->isReadyForMoreMediaData()) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                post(screenSample(origin + media, std::move(pixels)));
            }
            if (static_cast<int>(media / 60) > minute) {
                minute = static_cast<int>(media / 60);
                std::printf("minute=%d rss=%.0f peak=%.0f\n", minute, bench::residentMiB(),
                            memory.peak());
                std::fflush(stdout);
            }
        }
        recordingPeak = memory.peak();
        memory.reset();
        test::runTask(writer->finish(origin + static_cast<double>(frames) / fps), 600000);
        finishPeak = memory.peak();
        if (file->videoTaken.load() == 0) {
            std::fprintf(stderr, "writer_memory: no frame was written\n");
            return 1;
        }
    } catch (const Error& e) {
        std::fprintf(stderr, "writer_memory: %s\n", e.what());
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::printf("rss_start=%.0f rss_recording_peak=%.0f rss_finish_peak=%.0f rss_after=%.0f "
                "wall_s=%.0f\n",
                rssStart, recordingPeak, finishPeak, bench::residentMiB(),
                HostClock::now() - wallStart);
    return 0;
}
