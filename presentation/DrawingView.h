#pragma once

#include "InputEventClock.h"

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QRegion>
#include <QSize>
#include <QUuid>
#include <cstdint>
#include <optional>
#include <vector>

class QPainter;

namespace quillet {

struct AnnotationMark;
struct MarkPoint;
class PresentationSession;

// The content of the drawing overlay (DrawingPanel is its window): it paints
// the session's timeline at the current media time and turns presses, drags
// and the two keys into session calls. The picture is kept in parts so that
// a change costs only what it touches: the finished marks sit in a layer of
// their own, drawn again only when one is added or hidden, and the mark
// being drawn and the pointer are painted over it wherever they changed.
// changes() names those places; painting them gives the same pixels as
// painting everything. Main thread; with the session gone it paints nothing
// and ignores every event.
class DrawingView {
public:
    explicit DrawingView(PresentationSession& session);

    // The parts of a view of `size` (logical pixels) whose picture differs
    // from the one last handed out; the new picture counts as shown.
    QRegion changes(QSize size, qreal devicePixelRatio);
    // All of it, after an exposure or a resize.
    QRegion everything(QSize size, qreal devicePixelRatio);
    // Paints the picture of the last changes() or everything() into
    // `region`, replacing what the device held there.
    void paint(QPainter& painter, const QRegion& region);

    // The mouse, in the view's own coordinates (top-left origin) of a view
    // of `size`; timestamps in the window system's milliseconds.
    void press(QPointF position, QSizeF size, uint64_t timestamp);
    void drag(QPointF position, QSizeF size, uint64_t timestamp);
    void release(QPointF position, QSizeF size, uint64_t timestamp);
    // Escape and Ctrl+Z (not Ctrl+Shift+Z); false for every other key.
    bool key(int key, Qt::KeyboardModifiers modifiers);

private:
    // The mark being drawn as it is on screen.
    struct ActiveMark {
        QUuid id;
        size_t revealed = 0;
        QRegion area;
    };

    MarkPoint normalised(QPointF position, QSizeF size) const;
    double eventTime(uint64_t timestamp);
    // Where a mark's stroke lies; for a pen stroke only from point `from`.
    QRegion markArea(const AnnotationMark& mark, const std::vector<MarkPoint>& points,
                     size_t from = 0) const;
    QRegion pointerArea() const;
    std::optional<size_t> activeIndex() const;
    std::vector<size_t> finishedMarks(std::optional<size_t> active) const;
    void rebuildLayer();

    QPointer<PresentationSession> m_session;
    InputEventClock m_eventClock;

    // The picture last handed out.
    QSize m_size;
    qreal m_ratio = 1;
    double m_time = 0;
    std::vector<size_t> m_finished;
    std::optional<ActiveMark> m_active;
    QRegion m_pointer;

    // The finished marks, at device pixels; null while there are none.
    QImage m_layer;
    bool m_layerStale = true;
};

} // namespace quillet
