// Records synthetic screen and sound in real time into the file given as the
// first argument until it is killed, printing the media time of every frame
// it hands over. With a second argument, it pauses that many seconds in, as
// a paused capture does: no more pictures, the writer's clock held; it then
// prints "paused". The crash-safety test kills it mid-recording or paused.
#include "TestSamples.h"
#include "base/HostClock.h"
#include "capture/StreamMovieWriter.h"
#include "platform/ffmpeg/FFmpegMedia.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace quillet;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: writer_kill_helper FILE [PAUSE-AFTER-SECONDS]\n");
        return 2;
    }
    const double pauseAfter = argc == 3 ? std::atof(argv[2]) : -1;
    bool paused = false;
    auto writer = StreamMovieWriter::create(QString::fromLocal8Bit(argv[1]), 320, 240, 30, {}, {},
                                            {}, &ffmpeg::makeMovieFileWriter);
    const double start = HostClock::now();
    int64_t frames = 0;
    int64_t sound = 0;
    for (;;) {
        double now = HostClock::now();
        if (pauseAfter >= 0 && !paused && now - start >= pauseAfter) {
            paused = true;
            writer->pause(now);
            writer->queue().sync([] {});
            std::printf("paused\n");
            std::fflush(stdout);
        }
        if (paused) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        // Sound in 10 ms runs, up to now.
        while (static_cast<double>(sound) / 48000 < now - start) {
            double at = start + static_cast<double>(sound) / 48000;
            auto s = test::tone(StreamOutputType::audio, at, 480, 440, 0.3f, 2, 48000, sound);
            writer->queue().post([writer, s] { writer->consume(s, s.type); });
            sound += 480;
        }
        double frameAt = start + static_cast<double>(frames) / 30;
        if (frameAt <= now) {
            auto f = test::screenFrame(
                frameAt, QColor::fromHsv(static_cast<int>(frames * 7 % 360), 200, 220));
            writer->queue().post([writer, f] { writer->consume(f, f.type); });
            writer->queue().sync([] {});
            std::printf("%.3f\n", frameAt - start);
            std::fflush(stdout);
            ++frames;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}
