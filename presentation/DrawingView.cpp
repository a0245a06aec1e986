#include "DrawingView.h"

#include "PresentationSession.h"
#include "annotations/AnnotationMetrics.h"
#include "annotations/AnnotationRenderer.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <span>

namespace quillet {

namespace {

// Room around everything drawn for its antialiased edge.
constexpr double slack = 2;
// The hand glyph's extent in glyph units, control points and the outline
// included (the glyph itself is the renderer's).
const QRectF handGlyphBounds(-17, -8, 47, 52);

// Marks are stored as fractions of the view, so x = 0.5 in a view 1920 wide lies at 960.
QPointF scaled(const MarkPoint& p, QSizeF size) {
    return {p.x * size.width(), p.y * size.height()};
}

// A drag may go in any direction; sorting the corners gives a rectangle with no negative size.
QRectF box(QPointF a, QPointF b) {
    return QRectF(QPointF(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                  QPointF(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

QRectF grown(const QRectF& r, double by) {
    return r.adjusted(-by, -by, by, by);
}

// Every pixel the rectangle touches.
QRegion covering(const QRectF& r) {
    // NaN or infinity cannot be turned into whole pixels; such a shape contributes no area.
    if (!std::isfinite(r.left()) || !std::isfinite(r.top()) || !std::isfinite(r.right()) ||
        !std::isfinite(r.bottom())) {
        return {};
    }
    // Far-off points of a drag beyond the view only need the view's part.
    const QRectF limited = r & QRectF(-1e6, -1e6, 2e6, 2e6);
    return QRegion(limited.toAlignedRect());
}

// The whole pixels inside the rectangle.
QRect inside(const QRectF& r) {
    // Rounds inwards, the opposite of covering(), because the result is cut out of an area to
    // repaint and must not take a touched pixel with it. From 10.2 to 20.7 the edges become 11 and
    // 20, and as QRect's corner is inclusive the last pixel is 19.
    const int left = int(std::ceil(r.left()));
    const int top = int(std::ceil(r.top()));
    const int right = int(std::floor(r.right()));
    const int bottom = int(std::floor(r.bottom()));
    return right > left && bottom > top ? QRect(QPoint(left, top), QPoint(right - 1, bottom - 1))
                                        : QRect();
}

} // namespace

DrawingView::DrawingView(PresentationSession& session)
    : m_session(&session) {}

MarkPoint DrawingView::normalised(QPointF position, QSizeF size) const {
    // Nothing is clamped: a drag beyond the view gives values below 0 or above 1.
    return {position.x() / size.width(), position.y() / size.height()};
}

double DrawingView::eventTime(uint64_t timestamp) {
    return m_eventClock.hostTime(timestamp, m_session->hostNow());
}

void DrawingView::press(QPointF position, QSizeF size, uint64_t timestamp) {
    if (m_session) {
        m_session->begin(normalised(position, size), eventTime(timestamp));
    }
}

void DrawingView::drag(QPointF position, QSizeF size, uint64_t timestamp) {
    if (m_session) {
        m_session->move(normalised(position, size), eventTime(timestamp));
    }
}

void DrawingView::release(QPointF position, QSizeF size, uint64_t timestamp) {
    if (m_session) {
        // The mark is taken to where the button came up before it is ended, as no drag event need
        // have reported that position.
        m_session->move(normalised(position, size), eventTime(timestamp));
        m_session->endMark();
    }
}

bool DrawingView::key(int key, Qt::KeyboardModifiers modifiers) {
    if (!m_session) {
        return false;
    }
    if (key == Qt::Key_Escape) {
        m_session->escape();
        return true;
    }
    if (key == Qt::Key_Z && (modifiers & Qt::ControlModifier) && !(modifiers & Qt::ShiftModifier)) {
        m_session->undo();
        return true;
    }
    return false;
}

QRegion DrawingView::markArea(const AnnotationMark& mark, const std::vector<MarkPoint>& points,
                              size_t from) const {
    // The area may be larger than the stroke but never smaller, or pixels of an old picture would
    // stay on screen.
    if (points.empty()) {
        return {};
    }
    const AnnotationMetrics metrics = AnnotationMetrics::forSize(m_size);
    // A stroke extends half its width to either side of its path.
    const double reach = metrics.lineWidth / 2 + slack;
    const QPointF first = scaled(points.front(), m_size);
    const QPointF last = scaled(points.back(), m_size);
    switch (mark.tool) {
    case PresentationTool::pen: {
        // The curves pass through the midpoints of the points and bend
        // towards them, so they stay inside the points' bounding box.
        QPointF low = scaled(points[std::min(from, points.size() - 1)], m_size);
        QPointF high = low;
        // The start is clamped to the last point, so from = 7 with 5 points measures point 4 alone
        // and never reads past the end.
        for (size_t i = std::min(from, points.size() - 1); i < points.size(); ++i) {
            const QPointF p = scaled(points[i], m_size);
            low = QPointF(std::min(low.x(), p.x()), std::min(low.y(), p.y()));
            high = QPointF(std::max(high.x(), p.x()), std::max(high.y(), p.y()));
        }
        // A one-point stroke is a short line to the right.
        high.rx() += AnnotationMetrics::penDotNudge;
        return covering(grown(QRectF(low, high), reach));
    }
    case PresentationTool::arrow:
        // The head can stick out sideways from a thin box, so the box grows by the head's length
        // as well.
        return covering(grown(box(first, last), metrics.arrowheadLength + reach));
    case PresentationTool::rectangle: {
        const QRectF r = box(first, last);
        // Four strips along the edges instead of the full box, so resizing a large rectangle does
        // not repaint its empty middle.
        QRegion edges;
        edges |= covering(grown(QRectF(r.topLeft(), QSizeF(r.width(), 0)), reach));
        edges |= covering(grown(QRectF(r.bottomLeft(), QSizeF(r.width(), 0)), reach));
        edges |= covering(grown(QRectF(r.topLeft(), QSizeF(0, r.height())), reach));
        edges |= covering(grown(QRectF(r.topRight(), QSizeF(0, r.height())), reach));
        return edges;
    }
    case PresentationTool::circle: {
        // The ellipse never enters the rectangle inscribed in it.
        const QRectF r = box(first, last);
        // The inscribed rectangle's half sides are the ellipse's half axes divided by the root of
        // 2: 200 wide gives 100 / 1.414 = 70.7. The stroke's reach is taken off so that its inner
        // edge stays in the ring.
        const double hx = r.width() / 2 / std::sqrt(2.0) - reach;
        const double hy = r.height() / 2 / std::sqrt(2.0) - reach;
        QRegion ring = covering(grown(r, reach));
        // A small ellipse has no room for a hole and is repainted whole.
        if (hx > 0 && hy > 0) {
            ring -= QRegion(inside(QRectF(r.center() - QPointF(hx, hy), QSizeF(2 * hx, 2 * hy))));
        }
        return ring;
    }
    case PresentationTool::interact:
    case PresentationTool::laser:
    case PresentationTool::hand:
        break;
    }
    return {};
}

QRegion DrawingView::pointerArea() const {
    const std::vector<PointerSample>& samples = m_session->timeline().pointers;
    // Samples must be in time order. Those later than m_time are skipped from the end, which
    // leaves samples[latest - 1] as the current one.
    size_t latest = samples.size();
    while (latest > 0 && samples[latest - 1].time > m_time) {
        --latest;
    }
    if (latest == 0) {
        return {};
    }
    const PointerSample& current = samples[latest - 1];
    // A sample without a point shows no pointer, and one that is too old counts as gone.
    if (!current.point || !(m_time - current.time < AnnotationMetrics::pointerFreshness)) {
        return {};
    }
    const AnnotationMetrics metrics = AnnotationMetrics::forSize(m_size);
    if (current.style == PresentationTool::hand) {
        const double k = metrics.handScale;
        // The bounds are relative to the pointer's position, so they are scaled first and then
        // moved there. At a scale of 2 they start 34 left of and 16 above it.
        const QRectF glyph(handGlyphBounds.topLeft() * k, handGlyphBounds.size() * k);
        return covering(grown(glyph.translated(scaled(*current.point, m_size)), slack));
    }
    if (current.style != PresentationTool::laser) {
        return {};
    }
    // Every dot the trail may show: a few more than the renderer draws.
    QRegion dots;
    const double reach = metrics.laserDotRadius + slack;
    // Runs from the newest sample backwards and can stop at the first one outside the window,
    // since all before it are older. Samples of another style or without a point leave a gap but
    // do not end the trail.
    for (size_t i = latest; i-- > 0;) {
        const PointerSample& sample = samples[i];
        if (!(m_time - sample.time < AnnotationMetrics::laserTrailWindow)) {
            break;
        }
        if (sample.style == PresentationTool::laser && sample.point) {
            const QPointF centre = scaled(*sample.point, m_size);
            dots |= covering(QRectF(centre - QPointF(reach, reach), QSizeF(2 * reach, 2 * reach)));
        }
    }
    return dots;
}

std::optional<size_t> DrawingView::activeIndex() const {
    const std::optional<QUuid>& id = m_session->activeMark();
    const std::vector<AnnotationMark>& marks = m_session->timeline().marks;
    if (!id) {
        return std::nullopt;
    }
    // A new mark is always the last one.
    for (size_t i = marks.size(); i-- > 0;) {
        if (marks[i].id == *id) {
            // An active mark that is not shown at m_time is treated as if there were none.
            return marks[i].isShownAt(m_time) ? std::optional<size_t>(i) : std::nullopt;
        }
    }
    return std::nullopt;
}

std::vector<size_t> DrawingView::finishedMarks(std::optional<size_t> active) const {
    const std::vector<AnnotationMark>& marks = m_session->timeline().marks;
    std::vector<size_t> shown;
    for (size_t i = 0; i < marks.size(); ++i) {
        // With no active mark the comparison is true for each index. The indices come out in
        // ascending order, which the set difference in changes() depends on.
        if (i != active && draws(marks[i].tool) && marks[i].isShownAt(m_time)) {
            shown.push_back(i);
        }
    }
    return shown;
}

QRegion DrawingView::everything(QSize size, qreal devicePixelRatio) {
    m_size = size;
    m_ratio = devicePixelRatio;
    // The layer may have the wrong size or ratio now, so it is dropped and the next paint() builds
    // it anew.
    m_layer = QImage();
    m_layerStale = true;
    m_finished.clear();
    m_active.reset();
    m_pointer = QRegion();
    // The whole view is still returned, so that painting it clears what was on screen.
    if (!m_session) {
        return QRegion(QRect(QPoint(0, 0), size));
    }
    m_time = m_session->mediaNow();
    const std::optional<size_t> active = activeIndex();
    m_finished = finishedMarks(active);
    if (active) {
        const AnnotationMark& mark = m_session->timeline().marks[*active];
        const std::vector<MarkPoint> points = mark.pointsAt(m_time);
        // The number of points shown is remembered; changes() takes a different number as the sign
        // that the mark moved on.
        m_active = ActiveMark{mark.id, points.size(), markArea(mark, points)};
    }
    m_pointer = pointerArea();
    return QRegion(QRect(QPoint(0, 0), size));
}

QRegion DrawingView::changes(QSize size, qreal devicePixelRatio) {
    if (size != m_size || devicePixelRatio != m_ratio) {
        return everything(size, devicePixelRatio);
    }
    if (!m_session) {
        return {};
    }
    const std::vector<AnnotationMark>& marks = m_session->timeline().marks;
    // The timeline was handed over or replaced since the last picture (the
    // session finished): the indices kept of it point nowhere now.
    if (!m_finished.empty() && m_finished.back() >= marks.size()) {
        return everything(size, devicePixelRatio);
    }
    m_time = m_session->mediaNow();
    QRegion dirty;

    const std::optional<size_t> active = activeIndex();
    std::vector<size_t> finished = finishedMarks(active);
    if (finished != m_finished) {
        // The mark that was being drawn and is now done looks the same in
        // the layer; every other mark that came or went changes the picture.
        std::vector<size_t> changed;
        std::set_symmetric_difference(m_finished.begin(), m_finished.end(), finished.begin(),
                                      finished.end(), std::back_inserter(changed));
        for (size_t i : changed) {
            if (!(m_active && marks[i].id == m_active->id)) {
                dirty |= markArea(marks[i], marks[i].pointsAt(m_time));
            }
        }
        m_finished = std::move(finished);
        m_layerStale = true;
    }

    const bool previousDone =
        m_active && std::any_of(m_finished.begin(), m_finished.end(),
                                [&](size_t i) { return marks[i].id == m_active->id; });
    if (active) {
        const AnnotationMark& mark = marks[*active];
        const std::vector<MarkPoint> points = mark.pointsAt(m_time);
        if (m_active && m_active->id == mark.id) {
            if (points.size() != m_active->revealed) {
                if (mark.tool == PresentationTool::pen) {
                    // A new point bends the stroke from the one two back.
                    const size_t from = m_active->revealed >= 2 ? m_active->revealed - 2 : 0;
                    const QRegion tail = markArea(mark, points, from);
                    dirty |= tail;
                    m_active->area |= tail;
                } else {
                    const QRegion area = markArea(mark, points);
                    dirty |= m_active->area | area;
                    m_active->area = area;
                }
                m_active->revealed = points.size();
            }
        } else {
            if (m_active && !previousDone) {
                dirty |= m_active->area;
            }
            m_active = ActiveMark{mark.id, points.size(), markArea(mark, points)};
            dirty |= m_active->area;
        }
    } else if (m_active) {
        if (!previousDone) {
            dirty |= m_active->area;
        }
        m_active.reset();
    }

    const QRegion pointer = pointerArea();
    if (!pointer.isEmpty() || !m_pointer.isEmpty()) {
        dirty |= m_pointer | pointer;
    }
    m_pointer = pointer;
    return dirty & QRect(QPoint(0, 0), m_size);
}

void DrawingView::rebuildLayer() {
    m_layerStale = false;
    // Without finished marks no image is kept, and paint() clears the region instead of copying
    // from it.
    if (m_finished.empty() || !m_session) {
        m_layer = QImage();
        return;
    }
    // The layer is in device pixels: 800 x 600 at a ratio of 1.5 makes 1200 x 900. Setting the
    // ratio on the image lets the renderer keep working in logical coordinates.
    const QSize pixels = (QSizeF(m_size) * m_ratio).toSize();
    if (m_layer.size() != pixels) {
        m_layer = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_layer.setDevicePixelRatio(m_ratio);
    }
    // An image that is empty or could not be allocated is null, and painting on it would fail.
    if (m_layer.isNull()) {
        return;
    }
    // A layer of unchanged size is reused and still holds the previous marks; a new one has
    // undefined contents.
    m_layer.fill(Qt::transparent);
    const std::vector<AnnotationMark>& marks = m_session->timeline().marks;
    // The mark being drawn is always the last one; it is painted apart.
    std::span<const AnnotationMark> done(marks);
    // Left in, the active mark would be drawn both here and in paint(), and its blended edges
    // would come out too strong.
    if (m_active && !done.empty() && done.back().id == m_active->id) {
        done = done.first(done.size() - 1);
    }
    QPainter painter(&m_layer);
    AnnotationRenderer::draw(done, {}, m_time, QSizeF(m_size), painter);
}

void DrawingView::paint(QPainter& painter, const QRegion& region) {
    painter.save();
    // Source mode replaces the pixels together with their alpha. With normal blending, transparent
    // would change nothing and old strokes would remain.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (m_layerStale) {
        rebuildLayer();
    }
    for (const QRect& rect : region) {
        if (m_layer.isNull()) {
            painter.fillRect(rect, Qt::transparent);
        } else {
            // The target is in logical coordinates but the source rectangle is in the image's own
            // pixels: x = 10 at a ratio of 2 reads from 20.
            painter.drawImage(
                QRectF(rect), m_layer,
                QRectF(QPointF(rect.topLeft()) * m_ratio, QSizeF(rect.size()) * m_ratio));
        }
    }
    if (m_session) {
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // Without the clip, the mark and the pointer would also be blended again over pixels
        // outside the region that were not cleared, and their antialiased edges would thicken with
        // each paint.
        painter.setClipRegion(region);
        const std::vector<AnnotationMark>& marks = m_session->timeline().marks;
        std::span<const AnnotationMark> drawing;
        // Only the last mark can be drawn apart, the same test by which rebuildLayer() leaves it
        // out.
        if (m_active && !marks.empty() && marks.back().id == m_active->id) {
            drawing = std::span<const AnnotationMark>(marks).last(1);
        }
        // The pointer needs only the samples of the trail's window.
        const std::vector<PointerSample>& samples = m_session->timeline().pointers;
        const double since = m_time - AnnotationMetrics::laserTrailWindow;
        // A binary search, valid because the samples are in time order. Dropping times up to and
        // including `since` matches the strict comparison in pointerArea(), so a sample exactly at
        // the window's edge is left out by both.
        const auto recent =
            std::partition_point(samples.begin(), samples.end(),
                                 [&](const PointerSample& s) { return s.time <= since; });
        const std::span<const PointerSample> pointers(recent, samples.end());
        if (!drawing.empty() || !pointers.empty()) {
            AnnotationRenderer::draw(drawing, pointers, m_time, QSizeF(m_size), painter);
        }
    }
    painter.restore();
}

} // namespace quillet
