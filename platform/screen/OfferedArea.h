#pragma once

#include <QPointF>
#include <QRect>
#include <QSize>
#include <optional>

class QPainter;

namespace quillet {

// An area offered again in an area selection (the last one recorded), in
// the selection window's coordinates: drawn with handles on its edges and
// corners, a press on them or inside it adjusts it, and a click inside it
// takes it. The selection windows of every desktop share it, so the area
// behaves the same under the pointer wherever it is offered. Owned by its
// selection window, on the main thread.
class OfferedArea {
public:
    explicit OfferedArea(QRect local)
        : m_rect(local) {}

    QRect rect() const { return m_rect; }

    // A left press at `local`: true when it is on a handle or inside the
    // area, which the next moves then adjust.
    bool press(QPointF local);
    // The pointer moved, within a window of `bounds`; true when the area changed.
    bool move(QPointF local, QSize bounds);
    // The left button went up: true when the press was a click inside the
    // area, which takes it.
    bool release();
    bool adjusting() const { return m_edges != 0; }

    void paintHandles(QPainter& painter) const;

private:
    // Which edges a press there moves: a bit each for left, right, top and
    // bottom, all four inside the area; 0 outside.
    int edgesAt(QPointF local) const;

    QRect m_rect;
    int m_edges = 0;
    QPointF m_pressedAt;
    QRect m_before;
    bool m_moved = false;
};

} // namespace quillet
