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
    bool isEmpty() const { return m_marksBounds.isEmpty() && m_pointerBounds.isEmpty(); }
    // The pixels that may be painted, within the frame: by the marks, by the
    // pointer, by either.
    QRect marksBounds() const { return m_marksBounds; }
    QRect pointerBounds() const { return m_pointerBounds; }
    QRect bounds() const { return m_marksBounds | m_pointerBounds; }

    bool sameMarks(const DrawingMoment& other) const {
        return m_marks == other.m_marks && m_marksBounds == other.m_marksBounds;
    }
    bool samePointer(const DrawingMoment& other) const {
        return m_pointer == other.m_pointer && m_pointerBounds == other.m_pointerBounds;
    }
    bool operator==(const DrawingMoment& other) const {
        return sameMarks(other) && samePointer(other);
    }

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
    QRect m_marksBounds;
    QRect m_pointerBounds;
};

} // namespace quillet
