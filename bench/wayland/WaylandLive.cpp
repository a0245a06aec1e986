// Records the GNOME desktop's screen as the recorder does on Wayland (the
// portal's chooser, answered by scripts/gnome-chooser, a PipeWire stream and
// our movie writer) and prints what it cost:
//   wayland_live FILE --fps=30 --seconds=10 [--cursor]
// prints "cpu_s_per_s=… pictures=… taken=… delivered=… written=… dropped=…":
// pictures PipeWire sent, pictures taken into frames, complete frames handed
// to the writer, frames written and frames the writer could not take.
#include "CountingFileWriter.h"
#include "ScreenTap.h"
#include "base/HostClock.h"
#include "bench/CpuSeconds.h"
#include "capture/ContentPicking.h"
#include "capture/StreamMovieWriter.h"
#include "platform/ffmpeg/FFmpegMedia.h"
#include "platform/linux/LinuxCaptureStream.h"
#include "platform/wayland/PipeWireScreenSource.h"
#include "platform/wayland/PortalContentPicker.h"
#include "support/RunTask.h"

#include <QGuiApplication>
#include <QProcess>
#include <atomic>
#include <cstdio>
#include <thread>

using namespace quillet;

namespace {

// Counts the complete frames on their way to the writer.
struct Counting : StreamOutput {
    // Must be set before the first sample arrives, since it is called without a null check.
    std::shared_ptr<StreamOutput> inner;
    std::atomic<int64_t> complete{0};
    void didOutputSample(CaptureStream& s, const SampleBuffer& sample,
                         StreamOutputType t) override {
        // A sample without pixels carries no new picture, so it is not counted, but it still goes
        // on to the writer below.
        if (sample.pixels) {
            ++complete;
        }
        inner->didOutputSample(s, sample, t);
    }
};

using Tap = bench::ScreenTap<Counting>;

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: wayland_live FILE [--fps=N] [--seconds=S]\n");
        return 2;
    }
    int fps = 30;
    double seconds = 10;
    bool cursor = false;
    for (int i = 2; i < argc; ++i) {
        QByteArray a(argv[i]);
        if (a.startsWith("--fps=")) {
            fps = a.mid(6).toInt();
        } else if (a.startsWith("--seconds=")) {
            seconds = a.mid(10).toDouble();
        } else if (a == "--cursor") {
            cursor = true;
        }
    }
    try {
        wayland::PortalContentPicker picker;
        PickerConfiguration pickerConfiguration;
        pickerConfiguration.allowedModes = {PickerMode::singleDisplay};
        pickerConfiguration.showsCursor = false;
        picker.setDefaultConfiguration(pickerConfiguration);
        QProcess chooser;
        chooser.start(qEnvironmentVariable("QUILLET_DESKTOP_CHOOSER"), {QStringLiteral("share")});
        const PickerAnswer answer = test::runTask(pickContent(picker, PickerMode::singleDisplay));
        chooser.waitForFinished(5000);
        if (answer.kind != PickerAnswer::Kind::picked) {
            std::fprintf(stderr, "wayland_live: nothing was chosen%s\n",
                         answer.error ? qPrintable(": " + answer.error->description()) : "");
            return 1;
        }
        StreamConfiguration configuration;
        configuration.width =
            int(answer.filter.contentRect.width() * answer.filter.pointPixelScale) & ~1;
        configuration.height =
            int(answer.filter.contentRect.height() * answer.filter.pointPixelScale) & ~1;
        configuration.minimumFrameInterval = MediaTime(1, fps);
        configuration.showsCursor = cursor;
        wayland::PipeWireTarget target = picker.takeChosen(answer.filter);
        const std::shared_ptr<wayland::PipeWireCapture> capture = target.capture;
        bench::CountingFileWriter* file = nullptr;
        auto writer =
            StreamMovieWriter::create(QString::fromLocal8Bit(argv[1]), configuration.width,
                                      configuration.height, fps, {}, {}, {}, [&](const QString& p) {
                                          auto f = std::make_unique<bench::CountingFileWriter>(
                                              ffmpeg::makeMovieFileWriter(p));
                                          file = f.get();
                                          return f;
                                      });
        LinuxCaptureStream stream(std::make_unique<wayland::PipeWireScreenSource>(
                                      std::move(target), ScreenSettings::from(configuration)),
                                  configuration, nullptr);
        Tap tap(stream);
        writer->attach(tap);
        const double cpu0 = bench::cpuSeconds();
        const wayland::PipeWireCounts before = capture->counts();
        test::runTask(stream.startCapture());
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const double stopAt = HostClock::now();
        test::runTask(stream.stopCapture());
        const wayland::PipeWireCounts after = capture->counts();
        test::runTask(writer->finish(stopAt), 120000);
        const double cpu = bench::cpuSeconds() - cpu0;
        const int64_t delivered = tap.screen->complete.load();
        const int64_t written = file->videoTaken.load();
        std::printf("cpu_s_per_s=%.3f pictures=%llu taken=%llu delivered=%lld written=%lld "
                    "dropped=%lld\n",
                    cpu / seconds,
                    static_cast<unsigned long long>(after.pictures - before.pictures),
                    static_cast<unsigned long long>(after.taken - before.taken),
                    static_cast<long long>(delivered), static_cast<long long>(written),
                    static_cast<long long>(delivered - std::min(delivered, written)));
    } catch (const Error& e) {
        std::fprintf(stderr, "wayland_live: %s\n", e.what());
        return 1;
    }
    return 0;
}
