// The camera compositor alone at 1920x1080 with a 1280x720 camera: the time
// one frame takes on its queue, over buffers reused as the export reuses
// them, with and without the benchmark scene's drawings, and for a frame
// over a new screen picture (the whole frame copied).
#include "ExportScene.h"
#include "camera/CameraCompositor.h"

#include <benchmark/benchmark.h>
#include <future>

using namespace quillet;
using bench::ExportScene;

namespace {

// Drives the compositor one frame at a time. Compose prepares pictures, instruction and output
// buffers before the timed loop; each iteration then fills a Request, hands it over and blocks on
// a future. The request answers from plain fields, so they must be set before startRequest. Both
// finish() overloads release the wait, so an error cannot hang the loop. With one request
// outstanding at a time, the result is the latency of a frame, not the throughput of overlapping
// ones.
struct Request : VideoCompositionRequest {
    MediaTime time;
    std::shared_ptr<const VideoCompositionInstruction> instr;
    std::shared_ptr<const PixelBuffer> screen;
    std::shared_ptr<const PixelBuffer> camera;
    std::shared_ptr<PixelBuffer> buffer;
    std::promise<void> done;

    MediaTime compositionTime() const override { return time; }
    std::shared_ptr<const VideoCompositionInstruction> instruction() const override {
        return instr;
    }
    std::shared_ptr<const PixelBuffer> sourceFrame(int32_t id) const override {
        return id == 1 ? screen : camera;
    }
    std::shared_ptr<PixelBuffer> newPixelBuffer() override { return buffer; }
    void finish(ComposedFrame) override { done.set_value(); }
    void finish(const Error&) override { done.set_value(); }
};

// Every pixel is opaque and depends on its position and the seed: x = 2, y = 1, seed = 1 gives 14
// + 3 + 1 = 18, so 0xff000012. Rows are fetched one by one, so padding between them does not
// matter.
std::shared_ptr<PixelBuffer> pattern(int w, int h, int seed) {
    auto p = std::make_shared<PixelBuffer>(w, h);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(p->row(y));
        for (int x = 0; x < w; ++x) {
            row[x] = 0xff000000u | uint32_t((x * 7 + y * 3 + seed) & 0xffffff);
        }
    }
    return p;
}

void Compose(benchmark::State& state) {
    const bool drawings = state.range(0) != 0;
    const bool newScreen = state.range(1) != 0;
    const MediaTimeRange whole{MediaTime::zero(), MediaTime(60, 1)};
    // The ids 1 and 2 must agree with sourceFrame(), which returns the screen for 1 and the camera
    // for any other id.
    auto instr = std::make_shared<CameraInstruction>(
        whole, 1, 2, drawings ? ExportScene::drawings() : AnnotationTimeline{},
        std::vector<MediaTimeRange>{whole}, ExportScene::placements());
    std::vector<std::shared_ptr<PixelBuffer>> screens = {
        pattern(ExportScene::width, ExportScene::height, 1),
        pattern(ExportScene::width, ExportScene::height, 2)};
    std::vector<std::shared_ptr<PixelBuffer>> cameras = {pattern(1280, 720, 3),
                                                         pattern(1280, 720, 4)};
    std::vector<std::shared_ptr<PixelBuffer>> buffers;
    for (int i = 0; i < 6; ++i) {
        buffers.push_back(std::make_shared<PixelBuffer>(ExportScene::width, ExportScene::height));
    }
    CameraCompositor compositor;
    // Counts frames. The time (900 + k % 180) / 30 runs from 30 s to just under 36 s and then
    // repeats.
    int64_t k = 0;
    for (auto _ : state) {
        // A new request for each frame, because its promise can be fulfilled only once.
        auto r = std::make_shared<Request>();
        // Frames through the drawing-heavy part of the scene.
        r->time = MediaTime(30 * 30 + k % (6 * 30), 30);
        r->instr = instr;
        r->screen = screens[newScreen ? size_t(k % 2) : 0];
        r->camera = cameras[size_t(k % 2)];
        r->buffer = buffers[size_t(k % 6)];
        auto done = r->done.get_future();
        compositor.startRequest(r);
        done.wait();
        ++k;
    }
    state.SetLabel(std::string(drawings ? "drawings" : "bubble only") +
                   (newScreen ? ", new screen each frame" : ""));
}

BENCHMARK(Compose)->Args({0, 0})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond);

} // namespace
