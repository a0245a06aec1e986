// Screen capture alone, without encoding: CPU seconds of the whole process per
// second captured, and frames delivered against frames asked for, on a screen
// repainted faster than the capture rate and on a still one; and the same
// while the recording is paused, and in the second after its resume.
#include "base/HostClock.h"
#include "bench/CpuSeconds.h"
#include "platform/linux/LinuxCaptureStream.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11ContentFilters.h"
#include "platform/x11/X11ScreenCapture.h"
#include "tests/support/RunTask.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <thread>

using namespace quillet;

namespace {

// One binary plays two roles: main() becomes the painter when its first argument is the switch,
// and otherwise runs captureScreen through the benchmark library. For a repainting case
// captureScreen starts the same binary as a child and waits for its first output before capturing.
// The stream reports to a FrameCounter while the benchmark thread sleeps, and the two share only
// its atomic fields. The rates are differences between two sets of readings around that sleep,
// taken while the stream is running.
constexpr double measuredSeconds = 3.0;
constexpr const char* painterSwitch = "--repaint-child";

// The repainting screen lives in a child process, so its drawing is not
// counted as ours: a full-screen window filled with a new colour 120 times a
// second.
int runPainter() {
    auto c = x11::X11Connection::open();
    const xcb_screen_t& screen = c->screen();
    xcb_window_t window = xcb_generate_id(c->get());
    // The value for XCB_CW_OVERRIDE_REDIRECT: a window manager then leaves the window alone, so it
    // keeps the exact size and place of the screen.
    const uint32_t values[] = {1u};
    xcb_create_window(c->get(), XCB_COPY_FROM_PARENT, window, c->root(), 0, 0,
                      screen.width_in_pixels, screen.height_in_pixels, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen.root_visual, XCB_CW_OVERRIDE_REDIRECT,
                      values);
    xcb_map_window(c->get(), window);
    xcb_gcontext_t gc = xcb_generate_id(c->get());
    xcb_create_gc(c->get(), gc, window, 0, nullptr);
    // The reply itself is not used. Waiting for it forces a round trip, so the server has handled
    // the window's creation and mapping before "ready" is printed.
    x11::XcbReply<xcb_get_input_focus_reply_t> sync(
        xcb_get_input_focus_reply(c->get(), xcb_get_input_focus(c->get()), nullptr));
    std::printf("ready\n");
    // The parent reads this through a pipe, where stdout is fully buffered. Without the flush the
    // word would stay in the buffer and the parent would time out.
    std::fflush(stdout);
    const xcb_rectangle_t all{0, 0, screen.width_in_pixels, screen.height_in_pixels};
    // Ends only when the X connection fails; in normal use the parent kills the process.
    for (uint32_t n = 0; !c->hasError(); ++n) {
        // Consecutive fills always differ: n = 0 gives 0x000000, n = 1 gives 0x010203, n = 2 gives
        // 0x020406. The unsigned product may wrap, and the mask keeps 24 bits.
        const uint32_t colour = (n * 0x010203u) & 0xffffff;
        xcb_change_gc(c->get(), gc, XCB_GC_FOREGROUND, &colour);
        xcb_poly_fill_rectangle(c->get(), window, gc, 1, &all);
        c->flush();
        std::this_thread::sleep_for(std::chrono::microseconds(8333));
    }
    return 0;
}

class FrameCounter : public StreamOutput, public StreamDelegate {
public:
    // Samples without pixels are counted apart, so a still screen can show deliveries that carried
    // no new picture.
    void didOutputSample(CaptureStream&, const SampleBuffer& sample, StreamOutputType) override {
        (sample.pixels ? complete : other)++;
    }
    void streamDidStopWithError(CaptureStream&, const Error&) override { failed = true; }
    std::atomic<int64_t> complete = 0;
    std::atomic<int64_t> other = 0;
    std::atomic<bool> failed = false;
};

void captureScreen(benchmark::State& state) {
    const int fps = int(state.range(0));
    const bool repainting = state.range(1) != 0;
    QProcess painter;
    if (repainting) {
        painter.start(QCoreApplication::applicationFilePath(), {painterSwitch});
        if (!painter.waitForReadyRead(5000)) {
            state.SkipWithError("the painter did not start");
            return;
        }
    }
    auto connection = x11::X11Connection::open();
    const auto displays = x11::listDisplays(*connection);
    const ContentFilter filter =
        x11::displayContentFilter(displays.front(), x11::ScreenMapping::current(displays));
    StreamConfiguration configuration;
    configuration.width = 1920;
    configuration.height = 1080;
    configuration.minimumFrameInterval = MediaTime(1, fps);
    configuration.showsCursor = true;
    configuration.capturesAudio = false;
    configuration.captureMicrophone = false;

    for (auto _ : state) {
        auto counter = std::make_shared<FrameCounter>();
        SerialQueue queue("capture-bench");
        LinuxCaptureStream stream(
            x11::X11ScreenCapture::forFilter(filter, ScreenSettings::from(configuration)),
            configuration, counter.get());
        stream.addStreamOutput(counter, StreamOutputType::screen, queue);
        test::runTask(stream.startCapture());
        // Past the first frames and any start-up work.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const double cpu0 = bench::cpuSeconds();
        const double t0 = HostClock::now();
        const int64_t complete0 = counter->complete;
        const int64_t other0 = counter->other;
        std::this_thread::sleep_for(std::chrono::duration<double>(measuredSeconds));
        const double cpu1 = bench::cpuSeconds();
        const double t1 = HostClock::now();
        const int64_t complete1 = counter->complete;
        const int64_t other1 = counter->other;
        test::runTask(stream.stopCapture());
        const double seconds = t1 - t0;
        state.SetIterationTime(seconds);
        state.counters["cpu_s_per_s"] = (cpu1 - cpu0) / seconds;
        state.counters["frames_per_expected"] =
            double((complete1 - complete0) + (other1 - other0)) / (seconds * fps);
        state.counters["complete_per_expected"] = double(complete1 - complete0) / (seconds * fps);
        if (counter->failed) {
            state.SkipWithError("the stream stopped by itself");
        }
    }
    if (repainting) {
        painter.kill();
        painter.waitForFinished();
    }
}

BENCHMARK(captureScreen)
    ->ArgNames({"fps", "repainting"})
    ->Args({30, 1})
    ->Args({60, 1})
    ->Args({30, 0})
    ->Args({60, 0})
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// Paused on a repainting screen: the CPU the pause costs (the goal is at most
// 0.01 s a second), then the frames of the second after the resume against
// the frames asked for (the goal is all of them).
void pausedCapture(benchmark::State& state) {
    const int fps = int(state.range(0));
    QProcess painter;
    painter.start(QCoreApplication::applicationFilePath(), {painterSwitch});
    if (!painter.waitForReadyRead(5000)) {
        state.SkipWithError("the painter did not start");
        return;
    }
    auto connection = x11::X11Connection::open();
    const auto displays = x11::listDisplays(*connection);
    const ContentFilter filter =
        x11::displayContentFilter(displays.front(), x11::ScreenMapping::current(displays));
    StreamConfiguration configuration;
    configuration.width = 1920;
    configuration.height = 1080;
    configuration.minimumFrameInterval = MediaTime(1, fps);
    configuration.capturesAudio = false;
    configuration.captureMicrophone = false;

    for (auto _ : state) {
        auto counter = std::make_shared<FrameCounter>();
        SerialQueue queue("capture-bench");
        LinuxCaptureStream stream(
            x11::X11ScreenCapture::forFilter(filter, ScreenSettings::from(configuration)),
            configuration, counter.get());
        stream.addStreamOutput(counter, StreamOutputType::screen, queue);
        test::runTask(stream.startCapture());
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        StreamConfiguration paused = configuration;
        paused.paused = true;
        test::runTask(stream.updateConfiguration(paused));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const double cpu0 = bench::cpuSeconds();
        const double t0 = HostClock::now();
        const int64_t frames0 = counter->complete + counter->other;
        std::this_thread::sleep_for(std::chrono::duration<double>(measuredSeconds));
        const double cpu1 = bench::cpuSeconds();
        const double t1 = HostClock::now();
        const int64_t frames1 = counter->complete + counter->other;
        test::runTask(stream.updateConfiguration(configuration));
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const int64_t frames2 = counter->complete + counter->other;
        test::runTask(stream.stopCapture());
        state.SetIterationTime(t1 - t0);
        state.counters["paused_cpu_s_per_s"] = (cpu1 - cpu0) / (t1 - t0);
        state.counters["paused_frames"] = double(frames1 - frames0);
        state.counters["resumed_frames_per_expected"] = double(frames2 - frames1) / fps;
        if (counter->failed) {
            state.SkipWithError("the stream stopped by itself");
        }
    }
    painter.kill();
    painter.waitForFinished();
}

BENCHMARK(pausedCapture)
    ->ArgNames({"fps"})
    ->Args({30})
    ->Args({60})
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    // Tested before Qt and the benchmark library see the arguments, so the child starts neither of
    // them.
    if (argc > 1 && std::strcmp(argv[1], painterSwitch) == 0) {
        return runPainter();
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "capture_bench needs an X display (scripts/desktop run -- ...)\n");
        return 0;
    }
    // Must exist before captureScreen runs, which asks Qt for the path of this executable.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
