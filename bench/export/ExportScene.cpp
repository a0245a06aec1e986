#include "ExportScene.h"

#include <QUuid>
#include <cmath>
#include <random>

namespace quillet::bench {

bool ExportScene::screenChanges(int n) {
    // Every four seconds, 0.6 s of scrolling; a still screen otherwise.
    return n % (4 * fps) < fps * 6 / 10;
}

std::vector<CameraPlacement> ExportScene::placements() {
    // One size throughout, so the peer's overlay can do the same.
    return {{0, {0.73, 0.73, 0.24, 0.24}},
            {20, {0.05, 0.70, 0.24, 0.24}},
            {40, {0.73, 0.05, 0.24, 0.24}}};
}

AnnotationTimeline ExportScene::drawings() {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.15, 0.85);
    std::normal_distribution<double> turn(0, 0.04);
    AnnotationTimeline timeline;
    const PresentationTool tools[] = {PresentationTool::pen, PresentationTool::arrow,
                                      PresentationTool::pen, PresentationTool::rectangle,
                                      PresentationTool::circle};
    int n = 0;
    for (double start = 2; start < seconds - 4; start += 5, ++n) {
        AnnotationMark mark;
        mark.id = QUuid::createUuid();
        mark.tool = tools[n % 5];
        MarkPoint p{unit(random), unit(random)};
        double heading = unit(random) * 6;
        // Drawn for 1.5 s at 60 samples a second, shown 3 s more.
        for (int i = 0; i < 90; ++i) {
            heading += turn(random);
            p = {p.x + 5.0 / width * std::cos(heading), p.y + 5.0 / height * std::sin(heading)};
            mark.points.push_back(p);
            mark.samples.push_back(start + i / 60.0);
        }
        mark.began = start;
        mark.ended = start + 4.5;
        timeline.marks.push_back(std::move(mark));
    }
    // The laser, from 30 s to 36 s, circling.
    for (int i = 0; i <= 6 * 60; ++i) {
        const double t = 30 + i / 60.0;
        timeline.pointers.push_back(
            {t, MarkPoint{0.5 + 0.2 * std::cos(t * 2), 0.5 + 0.2 * std::sin(t * 2)},
             PresentationTool::laser});
    }
    timeline.pointers.push_back({36.1, std::nullopt, PresentationTool::laser});
    return timeline;
}

} // namespace quillet::bench
