// Quillet's resident memory across recordings, on the headless desktop: the
// application as it starts (its panel shown), then recordings of the whole
// display with the panel's defaults (30 fps, system audio, the cursor), each
// stopped and saved under a name through the save dialog, as a user would.
// The screen changes all the time (run a painter such as writer_counter).
//   quillet_memory [--recordings=10] [--seconds=5]
// prints "start=…" and, for each recording, "recording=N peak=… end=…
// after_save=…": resident MiB at its highest while recording and finishing,
// just before the stop, and two seconds after the save.
#include "app/RecorderApp.h"
#include "base/ProcessMemory.h"
#include "bench/writer/ResidentMemory.h"
#include "e2e/DesktopDriver.h"
#include "platform/linux/PlatformLoader.h"
#include "recorder/Recorder.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <cstdio>

using namespace quillet;

namespace {

bool record(Recorder& recorder, int seconds) {
    recorder.startTask();
    if (!e2e::waitUntil([&] { return recorder.pickerPending(); }, 5000)) {
        return false;
    }
    const QPoint centre = QGuiApplication::primaryScreen()->geometry().center();
    for (int attempt = 0; attempt < 20 && recorder.pickerPending(); ++attempt) {
        e2e::clickAt(centre);
        e2e::waitUntil([&] { return !recorder.pickerPending(); }, 500);
    }
    if (!e2e::waitUntil([&] { return recorder.recording() || !recorder.busy(); }, 10000) ||
        !recorder.recording()) {
        return false;
    }
    e2e::spin(seconds * 1000);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // As Quillet's own main() does.
    keepLargeBlocksMapped();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillet"));
    QApplication::setQuitOnLastWindowClosed(false);
    // Each recording named in the save dialog, as before the finish window.
    QSettings().setValue(QStringLiteral("finishWindow"), false);
    int recordings = 10;
    int seconds = 5;
    for (int i = 1; i < argc; ++i) {
        QByteArray a(argv[i]);
        if (a.startsWith("--recordings=")) {
            recordings = a.mid(13).toInt();
        } else if (a.startsWith("--seconds=")) {
            seconds = a.mid(10).toInt();
        }
    }
    const std::unique_ptr<DesktopPlatform> platform = loadPlatform();
    RecorderApp delegate(*platform, {});
    delegate.applicationDidFinishLaunching();
    Recorder& recorder = *delegate.recorder();
    e2e::spin(3000);
    bench::MemorySampler memory;
    std::printf("start=%.0f\n", bench::residentMiB());
    std::fflush(stdout);
    const QString movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    for (int n = 1; n <= recordings; ++n) {
        memory.reset();
        const QString name = QStringLiteral("memory-%1").arg(n);
        if (!record(recorder, seconds)) {
            std::fprintf(stderr, "quillet_memory: the recording did not start: %s\n",
                         qPrintable(recorder.error()));
            return 1;
        }
        const double end = bench::residentMiB();
        recorder.stopTask();
        if (!e2e::answerSaveDialog(name) ||
            !e2e::waitUntil([&] { return !recorder.busy(); }, 600000)) {
            std::fprintf(stderr, "quillet_memory: the recording was not saved: %s\n",
                         qPrintable(recorder.error()));
            return 1;
        }
        const double peak = memory.peak();
        if (!recorder.error().isEmpty()) {
            std::fprintf(stderr, "quillet_memory: %s\n", qPrintable(recorder.error()));
            return 1;
        }
        // Only the memory matters; the movies would fill the disk.
        QFile::remove(movies + QStringLiteral("/") + name + QStringLiteral(".mp4"));
        e2e::spin(2000);
        std::printf("recording=%d peak=%.0f end=%.0f after_save=%.0f\n", n, peak, end,
                    bench::residentMiB());
        std::fflush(stdout);
    }
    delegate.applicationWillTerminate();
    return 0;
}
