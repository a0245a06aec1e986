// The camera's own cost at 1280x720 and 30 frames a second from the
// synthetic camera, in CPU seconds of the whole process per second: while
// the bubble shows the live picture, and while a clip records as well (with
// the clip encoder's presets side by side). The synthetic camera's test
// pattern costs CPU that a real camera does not, so each run first measures
// the session reading pictures with nobody looking at them (the source) and
// then the scenario, in the same session; "ours" is the difference.
#include "base/HostClock.h"
#include "bench/CpuSeconds.h"
#include "camera/CameraPanel.h"
#include "capture/InertDesktopShell.h"
#include "platform/ffmpeg/CameraClipRecorder.h"
#include "tests/camera/SyntheticSession.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <array>
#include <atomic>
#include <benchmark/benchmark.h>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unistd.h>

using namespace quillet;

namespace {

constexpr double kMeasuredSeconds = 4.0;
constexpr int kSettleMs = 700;

// Ticks the host took back from this machine, summed over all cores.
uint64_t stealTicks() {
    std::ifstream stat("/proc/stat");
    std::string cpu;
    uint64_t values[8] = {};
    stat >> cpu;
    for (uint64_t& v : values) {
        stat >> v;
    }
    return values[7];
}

// CPU seconds of each group of this process's threads: the main thread
// (painting), the capture thread, the clip's queue, Qt's X event reader and
// the rest (x264's and libavfilter's workers, Qt's thread pool).
enum Group { mainThread, captureThread, clipQueue, xcbEvents, otherThreads, groups };

std::array<double, groups> threadCpuSeconds() {
    std::array<double, groups> seconds{};
    const double tick = double(sysconf(_SC_CLK_TCK));
    const QString self = QString::number(getpid());
    for (const QString& tid :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(QStringLiteral("/proc/self/task/") + tid + QStringLiteral("/stat"));
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray stat = file.readAll();
        const int open = stat.indexOf('(');
        const int close = stat.lastIndexOf(')');
        const QByteArray name = stat.mid(open + 1, close - open - 1);
        // After the name: state, then fields 4..; utime and stime are 14, 15.
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() < 13) {
            continue;
        }
        const double cpu = (fields[11].toDouble() + fields[12].toDouble()) / tick;
        Group group = otherThreads;
        if (tid == self) {
            group = mainThread;
        } else if (name == "quillet.camera") {
            group = captureThread;
        } else if (name.startsWith("quillet.camera-")) {
            group = clipQueue;
        } else if (name == "QXcbEventQueue") {
            group = xcbEvents;
        }
        seconds[group] += cpu;
    }
    return seconds;
}

void runEventLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Measured {
    double seconds = 0;
    double cpuPerSecond = 0;
    std::array<double, groups> threadsPerSecond{};
    double stealShare = 0;
};

Measured measure() {
    const uint64_t steal0 = stealTicks();
    const double cpu0 = bench::cpuSeconds();
    const auto threads0 = threadCpuSeconds();
    const double t0 = HostClock::now();
    runEventLoop(int(kMeasuredSeconds * 1000));
    const double seconds = HostClock::now() - t0;
    const double cpu = bench::cpuSeconds() - cpu0;
    const auto threads1 = threadCpuSeconds();
    const long ticks = sysconf(_SC_CLK_TCK);
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    Measured m;
    m.seconds = seconds;
    m.cpuPerSecond = cpu / seconds;
    double named = 0;
    for (int g = 0; g < otherThreads; ++g) {
        m.threadsPerSecond[g] = (threads1[g] - threads0[g]) / seconds;
        named += m.threadsPerSecond[g];
    }
    // Threads that ended meanwhile took their times with them: the rest is
    // what the process used less what the named threads did.
    m.threadsPerSecond[otherThreads] = m.cpuPerSecond - named;
    m.stealShare = double(stealTicks() - steal0) / double(ticks) / seconds / double(cores);
    return m;
}

class Shell : public InertDesktopShell {
public:
    bool compositingManagerRunning() override { return true; }
};

class Finish : public CameraClipDelegate {
public:
    void clipDidBeginRecording(CameraClipOutput&, const QString&, double) override {}
    void clipDidFinishRecording(CameraClipOutput&, const QString&, const CameraClipEnd&) override {
        std::lock_guard lock(m_mutex);
        m_done = true;
        m_changed.notify_all();
    }
    void wait() {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_done; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done = false;
};

enum Scenario { preview = 0, previewAndClip = 1 };

struct Encoder {
    const char* preset;
    const char* tune;
};
constexpr Encoder kEncoders[] = {
    {"ultrafast", "zerolatency"}, // the product's choice
    {"superfast", "zerolatency"},
    {"veryfast", "zerolatency"},
    {"veryfast", ""},
};

void cameraCost(benchmark::State& state) {
    const auto scenario = static_cast<Scenario>(state.range(0));
    const Encoder& encoder = kEncoders[state.range(1)];
    ffmpeg::CameraClipSettings settings;
    settings.preset = encoder.preset;
    settings.tune = encoder.tune;
    QTemporaryDir dir;
    Shell shell;
    for (auto _ : state) {
        auto session = test::syntheticSession({QSize(1280, 720), 30}, settings);
        session->startRunning();
        runEventLoop(kSettleMs);
        const Measured source = measure();

        auto panel = std::make_unique<CameraPanel>(*session, shell);
        panel->orderFront();
        std::shared_ptr<CameraClipOutput> output;
        auto finish = std::make_shared<Finish>();
        if (scenario == previewAndClip) {
            output = session->makeClipOutput();
            output->startRecording(dir.filePath(QStringLiteral("Camera.mov")), finish);
        }
        runEventLoop(kSettleMs);
        const int64_t shown0 = panel->preview().picturesShown();
        const int64_t read0 = session->picturesRead();
        const Measured run = measure();
        const int64_t shown = panel->preview().picturesShown() - shown0;
        const int64_t read = session->picturesRead() - read0;
        if (output) {
            output->stopRecording();
            finish->wait();
            state.counters["clip_dropped"] =
                double(static_cast<ffmpeg::CameraClipRecorder&>(*output).droppedFrames());
        }
        panel.reset();
        session->stopRunning();

        state.SetIterationTime(kMeasuredSeconds);
        state.counters["source_cpu_s_per_s"] = source.cpuPerSecond;
        state.counters["cpu_s_per_s"] = run.cpuPerSecond;
        state.counters["ours_cpu_s_per_s"] = run.cpuPerSecond - source.cpuPerSecond;
        state.counters["read_per_s"] = double(read) / run.seconds;
        state.counters["shown_per_s"] = double(shown) / run.seconds;
        state.counters["steal"] = std::max(source.stealShare, run.stealShare);
        // Where our share goes, each against the same thread in the source run.
        static const char* const names[groups] = {"main", "capture", "clip", "xcb_events", "other"};
        for (int g = 0; g < groups; ++g) {
            state.counters[std::string("d_") + names[g]] =
                run.threadsPerSecond[g] - source.threadsPerSecond[g];
        }
    }
    std::ostringstream label;
    label << (scenario == preview ? "preview" : "preview+clip");
    if (scenario == previewAndClip) {
        label << " x264 " << encoder.preset << (*encoder.tune ? "/" : "") << encoder.tune;
    }
    state.SetLabel(label.str());
}

BENCHMARK(cameraCost)
    ->ArgNames({"clip", "encoder"})
    ->Args({preview, 0})
    ->Args({previewAndClip, 0})
    ->Args({previewAndClip, 1})
    ->Args({previewAndClip, 2})
    ->Args({previewAndClip, 3})
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "camera_bench needs an X display (scripts/desktop run -- ...)\n");
        return 0;
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
