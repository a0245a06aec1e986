#pragma once

#include "annotations/MarkPoint.h"
#include "annotations/PresentationTool.h"

#include <QUuid>
#include <optional>
#include <vector>

namespace quillet {

// One drawn mark. Hiding a mark only sets `ended`, so the movie still shows it
// for the time it was on screen.
struct AnnotationMark {
    QUuid id;
    PresentationTool tool = PresentationTool::pen;
    // Input points in arrival order; the first is the press point.
    std::vector<MarkPoint> points;
    // Media time of the press; equals samples.front().
    double began = 0;
    // Media time from which the mark is no longer shown.
    std::optional<double> ended;
    // Media time of each point, never decreasing.
    std::vector<double> samples;

    // began <= t and, with an end, t < ended.
    bool isShownAt(double t) const { return began <= t && (!ended || t < *ended); }

    // The part of the mark drawn by media time t: every point sampled at or
    // before t plus one point interpolated towards the next. Ignores
    // began/ended; only the shorter of points and samples is used.
    std::vector<MarkPoint> pointsAt(double t) const;

    bool operator==(const AnnotationMark&) const = default;
};

} // namespace quillet
