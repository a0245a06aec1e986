#pragma once

#include "annotations/AnnotationTimeline.h"

#include <QRect>
#include <QSize>
#include <cstddef>
#include <optional>
#include <vector>

namespace quillet {

// What the drawings of a timeline show at one moment, as the annotation
// renderer would paint them, without painting: two moments that compare
// equal paint the same pixels, and nothing is painted outside bounds(). Lets
// the compositor skip what did not change from one frame to the next.
class DrawingMoment {
public:
    static DrawingMoment at(const AnnotationTimeline& timeline, double time, QSize frame);

    // Nothing is painted.
    bool isEmpty() const { return m_bounds.isEmpty(); }
    // The pixels that may be painted, within the frame.
    QRect bounds() const { return m_bounds; }

    bool operator==(const DrawingMoment&) const = default;

private:
    // A mark as far as it is revealed: its place in the timeline, how many
    // of its points are out, and how far towards the next one (or -1).
    struct Mark {
        size_t index = 0;
        size_t revealed = 0;
        double towardsNext = -1;
        bool operator==(const Mark&) const = default;
    };
    // The pointer drawn, if any: its latest sample and, for the laser whose
    // dots fade with time, the moment itself.
    struct Pointer {
        size_t latest = 0;
        std::optional<double> fadingAt;
        bool operator==(const Pointer&) const = default;
    };

    std::vector<Mark> m_marks;
    std::optional<Pointer> m_pointer;
    QRect m_bounds;
};

} // namespace quillet
