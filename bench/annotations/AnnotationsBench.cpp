#include "annotations/Annotations.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <random>

using namespace quillet;

namespace {

constexpr double frameTime = 30;

enum class Strokes { smooth, jagged };

// 50 pen strokes of 200 points, all fully drawn by frameTime, and a laser
// sampled at 60 Hz over the whole recording. Smooth strokes wander like a
// hand-drawn line (6 px a sample, slowly turning); jagged ones jump a random
// 8 px in a random direction every sample, the worst case for the curves.
AnnotationTimeline busyTimeline(Strokes kind) {
    std::mt19937 random(42);
    std::uniform_real_distribution<double> unit(0.1, 0.9);
    std::normal_distribution<double> turn(0, 0.03);
    std::normal_distribution<double> jump(0, 0.004);
    AnnotationTimeline timeline;
    for (int m = 0; m < 50; ++m) {
        AnnotationMark mark;
        mark.id = QUuid::createUuid();
        mark.tool = PresentationTool::pen;
        MarkPoint p{unit(random), unit(random)};
        double heading = unit(random) * 7;
        double bend = 0;
        const double start = m * 0.5;
        for (int i = 0; i < 200; ++i) {
            if (kind == Strokes::smooth) {
                bend = 0.92 * bend + turn(random);
                heading += bend;
                p = {p.x + 6.0 / 1920 * std::cos(heading), p.y + 6.0 / 1080 * std::sin(heading)};
            } else {
                p = {p.x + jump(random), p.y + jump(random)};
            }
            mark.points.push_back(p);
            mark.samples.push_back(start + i / 60.0);
        }
        mark.began = mark.samples.front();
        timeline.marks.push_back(std::move(mark));
    }
    for (int i = 0; i <= int(frameTime * 60); ++i) {
        const double t = i / 60.0;
        timeline.pointers.push_back({t, MarkPoint{0.5 + 0.3 * std::cos(t), 0.5 + 0.3 * std::sin(t)},
                                     PresentationTool::laser});
    }
    return timeline;
}

void BM_ImageFullHd(benchmark::State& state, Strokes kind) {
    const AnnotationTimeline timeline = busyTimeline(kind);
    for (auto _ : state) {
        std::optional<QImage> image = AnnotationRenderer::image(timeline, frameTime, {1920, 1080});
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK_CAPTURE(BM_ImageFullHd, smooth, Strokes::smooth)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly();
BENCHMARK_CAPTURE(BM_ImageFullHd, jagged, Strokes::jagged)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly();

// The recovery copy is rewritten whole while recording, so encoding must stay cheap.
void BM_EncodeDocument(benchmark::State& state) {
    const AnnotationTimeline timeline = busyTimeline(Strokes::smooth);
    for (auto _ : state) {
        QByteArray json = AnnotationDocument::encode(timeline);
        benchmark::DoNotOptimize(json);
    }
}
BENCHMARK(BM_EncodeDocument)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

} // namespace
