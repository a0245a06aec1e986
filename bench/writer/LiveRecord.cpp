// Records the X screen with our capture stream and movie writer, as the
// recorder does, and prints what it cost:
//   writer_live FILE --fps=30 --seconds=10 [--recordings=N] [--pause=S]
//               [--cursor] [--system-audio]
// prints, for each recording, "cpu_s_per_s=… delivered=… written=…
// dropped=… slots=… expected_slots=… rss_start=… rss_peak=… rss_end=…
// rss_after=…": delivered counts complete frames the capture handed over,
// dropped those the writer could not take, slots every screen frame the
// stream delivered (complete or idle) against the frame intervals between
// its first and last one, lost what the writer counts as lost (dropped, and
// slots with no frame: what the recording indicator warns of); resident memory in MiB before the
// recording, at its peak, at its end (before the stop) and after the movie is finished and every
// recording object is gone.
#include "CountingFileWriter.h"
#include "ResidentMemory.h"
#include "ScreenTap.h"
#include "base/HostClock.h"
#include "base/ProcessMemory.h"
#include "bench/CpuSeconds.h"
#include "capture/StreamMovieWriter.h"
#include "platform/ffmpeg/FFmpegMedia.h"
#include "platform/linux/LinuxCaptureStream.h"
#include "platform/x11/ScreenMapping.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11ContentFilters.h"
#include "platform/x11/X11Displays.h"
#include "platform/x11/X11ScreenCapture.h"
#include "support/RunTask.h"

#include <QGuiApplication>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>

using namespace quillet;

namespace {

// Counts the frames on their way to the writer (on the writer's queue).
struct Counting : StreamOutput {
    std::shared_ptr<StreamOutput> inner;
    std::atomic<int64_t> complete{0};
    int64_t frames = 0;
    double first = -1;
    double last = -1;
    void didOutputSample(CaptureStream& s, const SampleBuffer& sample,
                         StreamOutputType t) override {
        if (sample.pixels) {
            ++complete;
        }
        const double at = sample.presentationTime.seconds();
        if (first < 0) {
            first = at;
        }
        last = at;
        ++frames;
        inner->didOutputSample(s, sample, t);
    }
};

using Tap = bench::ScreenTap<Counting>;

struct Options {
    int fps = 30;
    double seconds = 10;
    int recordings = 1;
    double pause = 1;
    bool cursor = false;
    bool systemAudio = false;
};

// One recording from start to a finished file, as the recorder makes it.
void record(const QString& path, const Options& o, bench::MemorySampler& memory) {
    const double rssStart = bench::residentMiB();
    memory.reset();
    double rssEnd = 0;
    double cpu = 0;
    int64_t delivered = 0, written = 0, slotCount = 0, expectedSlots = 0;
    std::atomic<int64_t> lost{0};
    {
        auto connection = x11::X11Connection::open();
        const auto displays = x11::listDisplays(*connection);
        const ContentFilter filter =
            x11::displayContentFilter(displays.front(), x11::ScreenMapping::current(displays));
        StreamConfiguration configuration;
        configuration.width = static_cast<int>(filter.contentRect.width()) & ~1;
        configuration.height = static_cast<int>(filter.contentRect.height()) & ~1;
        configuration.minimumFrameInterval = MediaTime(1, o.fps);
        configuration.showsCursor = o.cursor;
        configuration.capturesAudio = o.systemAudio;
        bench::CountingFileWriter* file = nullptr;
        auto writer = StreamMovieWriter::create(path, configuration.width, configuration.height,
                                                o.fps, {}, {}, {}, [&](const QString& p) {
                                                    auto f =
                                                        std::make_unique<bench::CountingFileWriter>(
                                                            ffmpeg::makeMovieFileWriter(p));
                                                    file = f.get();
                                                    return f;
                                                });
        LinuxCaptureStream stream(
            x11::X11ScreenCapture::forFilter(filter, ScreenSettings::from(configuration)),
            configuration, nullptr);
        Tap tap(stream);
        writer->setDroppedHandler([&](StreamMovieWriter*, int64_t l, int64_t) { lost = l; });
        writer->attach(tap);
        const double cpu0 = bench::cpuSeconds();
        test::runTask(stream.startCapture());
        std::this_thread::sleep_for(std::chrono::duration<double>(o.seconds));
        rssEnd = bench::residentMiB();
        const double stopAt = HostClock::now();
        test::runTask(stream.stopCapture());
        test::runTask(writer->finish(stopAt), 600000);
        cpu = bench::cpuSeconds() - cpu0;
        delivered = tap.screen->complete.load();
        written = file->videoTaken.load();
        writer->queue().sync([&] {
            slotCount = tap.screen->frames;
            expectedSlots = tap.screen->frames > 0
                                ? std::llround((tap.screen->last - tap.screen->first) * o.fps) + 1
                                : 0;
        });
    }
    std::printf("cpu_s_per_s=%.3f delivered=%lld written=%lld dropped=%lld slots=%lld "
                "expected_slots=%lld lost=%lld rss_start=%.0f rss_peak=%.0f rss_end=%.0f "
                "rss_after=%.0f\n",
                cpu / o.seconds, static_cast<long long>(delivered), static_cast<long long>(written),
                static_cast<long long>(delivered - std::min(delivered, written)),
                static_cast<long long>(slotCount), static_cast<long long>(expectedSlots),
                static_cast<long long>(lost.load()), rssStart, memory.peak(), rssEnd,
                bench::residentMiB());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    // As Quillet's own main() does.
    keepLargeBlocksMapped();
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: writer_live FILE [--fps=N] [--seconds=S] [--recordings=N] "
                             "[--pause=S] [--cursor] [--system-audio]\n");
        return 2;
    }
    Options o;
    for (int i = 2; i < argc; ++i) {
        QByteArray a(argv[i]);
        if (a.startsWith("--fps=")) {
            o.fps = a.mid(6).toInt();
        } else if (a.startsWith("--seconds=")) {
            o.seconds = a.mid(10).toDouble();
        } else if (a.startsWith("--recordings=")) {
            o.recordings = a.mid(13).toInt();
        } else if (a.startsWith("--pause=")) {
            o.pause = a.mid(8).toDouble();
        } else if (a == "--cursor") {
            o.cursor = true;
        } else if (a == "--system-audio") {
            o.systemAudio = true;
        }
    }
    try {
        bench::MemorySampler memory;
        for (int i = 0; i < o.recordings; ++i) {
            if (i > 0) {
                std::this_thread::sleep_for(std::chrono::duration<double>(o.pause));
            }
            record(QString::fromLocal8Bit(argv[1]), o, memory);
        }
    } catch (const Error& e) {
        std::fprintf(stderr, "writer_live: %s\n", e.what());
        return 1;
    }
    return 0;
}
