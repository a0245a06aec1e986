#include "OfferedArea.h"

#include <QColor>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>

namespace quillet {

namespace {
// A press that moves no further than this is a click.
constexpr double clickSlack = 3;
// How near an edge a press takes that edge.
constexpr int handleReach = 8;
constexpr int handleSide = 8;
enum Edge { leftEdge = 1, rightEdge = 2, topEdge = 4, bottomEdge = 8, allEdges = 15 };
} // namespace

int OfferedArea::edgesAt(QPointF local) const {
    const QRect r = m_rect;
    const QPoint p = local.toPoint();
    if (!r.adjusted(-handleReach, -handleReach, handleReach, handleReach).contains(p)) {
        return 0;
    }
    int edges = 0;
    if (std::abs(p.x() - r.left()) <= handleReach) {
        edges |= leftEdge;
    } else if (std::abs(p.x() - r.right()) <= handleReach) {
        edges |= rightEdge;
    }
    if (std::abs(p.y() - r.top()) <= handleReach) {
        edges |= topEdge;
    } else if (std::abs(p.y() - r.bottom()) <= handleReach) {
        edges |= bottomEdge;
    }
    if (edges == 0 && r.contains(p)) {
        return allEdges;
    }
    return edges;
}

bool OfferedArea::press(QPointF local) {
    m_edges = edgesAt(local);
    m_pressedAt = local;
    m_before = m_rect;
    m_moved = false;
    return m_edges != 0;
}

bool OfferedArea::move(QPointF local, QSize bounds) {
    if (m_edges == 0) {
        return false;
    }
    const QPointF moved = local - m_pressedAt;
    m_moved = m_moved || std::abs(moved.x()) > clickSlack || std::abs(moved.y()) > clickSlack;
    if (!m_moved) {
        return false;
    }
    const QPoint d = moved.toPoint();
    const QRect all(QPoint(0, 0), bounds);
    QRect r = m_before;
    if (m_edges == allEdges) {
        r.translate(d);
        // Moved, not squeezed, at the screen's edges.
        r.moveLeft(std::clamp(r.left(), 0, std::max(0, all.width() - r.width())));
        r.moveTop(std::clamp(r.top(), 0, std::max(0, all.height() - r.height())));
    } else {
        if (m_edges & leftEdge) {
            r.setLeft(std::min(r.left() + d.x(), r.right()));
        }
        if (m_edges & rightEdge) {
            r.setRight(std::max(r.right() + d.x(), r.left()));
        }
        if (m_edges & topEdge) {
            r.setTop(std::min(r.top() + d.y(), r.bottom()));
        }
        if (m_edges & bottomEdge) {
            r.setBottom(std::max(r.bottom() + d.y(), r.top()));
        }
    }
    m_rect = r.intersected(all);
    return true;
}

bool OfferedArea::release() {
    const bool clickedInside = m_edges == allEdges && !m_moved;
    m_edges = 0;
    return clickedInside;
}

void OfferedArea::paintHandles(QPainter& p) const {
    // A handle at each corner and in the middle of each edge.
    const QRect r = m_rect;
    const int xs[] = {r.left(), r.center().x(), r.right()};
    const int ys[] = {r.top(), r.center().y(), r.bottom()};
    for (int x : xs) {
        for (int y : ys) {
            if (x == r.center().x() && y == r.center().y()) {
                continue;
            }
            const QRect handle(x - handleSide / 2, y - handleSide / 2, handleSide, handleSide);
            p.fillRect(handle, Qt::white);
            p.setPen(QPen(QColor(0, 0, 0, 200), 1));
            p.drawRect(handle.adjusted(0, 0, -1, -1));
        }
    }
}

} // namespace quillet
