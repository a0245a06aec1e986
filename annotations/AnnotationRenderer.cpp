#include "AnnotationRenderer.h"

#include "annotations/AnnotationMetrics.h"
#include "annotations/MarkRaster.h"

#include <QPainter>
#include <QPainterPath>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace quillet {

namespace {

// Curves and ellipses become straight pieces no further than this from the
// true outline, in raster pixels (the tolerance QPainter strokes with).
constexpr double flatness = 0.25;
// A layer for an oddly scaled painter never grows past an 8K frame.
constexpr double maxLayerPixels = 7680.0 * 4320.0;

class SavedPainterState {
public:
    explicit SavedPainterState(QPainter& painter)
        : m_painter(painter) {
        m_painter.save();
    }
    ~SavedPainterState() { m_painter.restore(); }
    SavedPainterState(const SavedPainterState&) = delete;
    SavedPainterState& operator=(const SavedPainterState&) = delete;

private:
    QPainter& m_painter;
};

bool usable(QSizeF size) {
    return size.width() > 0 && size.height() > 0 && std::isfinite(size.width()) &&
           std::isfinite(size.height());
}

// Strokes the marks of one frame into a raster whose pixels are the
// drawing's units times `scale`, shifted by `origin` pixels.
class MarkStroker {
public:
    MarkStroker(QSizeF size, double scale, QPoint origin, QSize rasterSize)
        : m_size(size)
        , m_metrics(AnnotationMetrics::forSize(size))
        , m_scale(scale)
        , m_origin(origin)
        , m_rasterSize(rasterSize)
        , m_radius(m_metrics.lineWidth / 2 * scale) {}

    // One pass over the marks; the raster is made for the first one shown.
    // Every mark has the same colour, so all of them share one raster.
    void strokeAll(std::span<const AnnotationMark> marks, double time) {
        for (const AnnotationMark& mark : marks) {
            if (draws(mark.tool) && mark.isShownAt(time)) {
                stroke(mark, time);
            }
        }
    }

    const std::optional<MarkRaster>& raster() const { return m_raster; }

private:
    QPointF toRaster(QPointF p) const { return p * m_scale - QPointF(m_origin); }
    QPointF scaled(const MarkPoint& p) const {
        return {p.x * m_size.width(), p.y * m_size.height()};
    }

    void segment(QPointF a, QPointF b) { m_raster->addSegment(a, b, m_radius); }

    void quad(QPointF from, QPointF control, QPointF to) {
        // A quadratic's distance from its chords shrinks with the square of
        // the number of pieces.
        const QPointF bend = from - 2 * control + to;
        const double pieces =
            std::ceil(std::sqrt(std::sqrt(QPointF::dotProduct(bend, bend)) / (4 * flatness)));
        const int count = pieces >= 1024 ? 1024 : pieces > 1 ? int(pieces) : 1;
        QPointF previous = from;
        for (int i = 1; i <= count; ++i) {
            const double t = double(i) / count;
            const double u = 1 - t;
            const QPointF next = u * u * from + 2 * u * t * control + t * t * to;
            segment(previous, next);
            previous = next;
        }
    }

    void ellipse(QRectF box) {
        const QPointF centre = box.center();
        const double rx = box.width() / 2;
        const double ry = box.height() / 2;
        const double larger = std::max(rx, ry);
        const double pieces =
            larger > flatness ? std::ceil(std::numbers::pi / std::acos(1 - flatness / larger)) : 8;
        const int count = pieces >= 4096 ? 4096 : pieces > 8 ? int(pieces) : 8;
        QPointF previous(centre.x() + rx, centre.y());
        for (int i = 1; i <= count; ++i) {
            const double angle = 2 * std::numbers::pi * i / count;
            const QPointF next(centre.x() + rx * std::cos(angle),
                               centre.y() + ry * std::sin(angle));
            segment(previous, next);
            previous = next;
        }
    }

    void stroke(const AnnotationMark& mark, double time) {
        const std::vector<MarkPoint> points = mark.pointsAt(time);
        if (points.empty()) {
            return;
        }
        if (!m_raster) {
            m_raster.emplace(m_rasterSize);
        }
        const QPointF first = scaled(points.front());
        const QPointF last = scaled(points.back());

        switch (mark.tool) {
        case PresentationTool::pen:
            if (points.size() == 1) {
                // A one-point stroke still shows: its round caps make a dot.
                segment(toRaster(first),
                        toRaster({first.x() + AnnotationMetrics::penDotNudge, first.y()}));
            } else {
                // Each input point is the control point of a curve through
                // the midpoints of its neighbours, which smooths the corners
                // of the mouse's path.
                QPointF current = toRaster(first);
                for (size_t j = 0; j + 1 < points.size(); ++j) {
                    const QPointF control = toRaster(scaled(points[j]));
                    const QPointF next = toRaster(scaled(points[j + 1]));
                    const QPointF end = (control + next) / 2;
                    quad(current, control, end);
                    current = end;
                }
                segment(current, toRaster(last));
            }
            break;
        case PresentationTool::arrow: {
            // Coincident points give atan2(0, 0) = 0: an arrow pointing right.
            const double theta = std::atan2(last.y() - first.y(), last.x() - first.x());
            const double m = m_metrics.arrowheadLength;
            const double half = AnnotationMetrics::arrowheadHalfAngle;
            const QPointF tip = toRaster(last);
            segment(toRaster(first), tip);
            segment(tip, toRaster({last.x() - m * std::cos(theta - half),
                                   last.y() - m * std::sin(theta - half)}));
            segment(tip, toRaster({last.x() - m * std::cos(theta + half),
                                   last.y() - m * std::sin(theta + half)}));
            break;
        }
        case PresentationTool::rectangle:
        case PresentationTool::circle: {
            const QRectF box(
                toRaster({std::min(first.x(), last.x()), std::min(first.y(), last.y())}),
                toRaster({std::max(first.x(), last.x()), std::max(first.y(), last.y())}));
            if (mark.tool == PresentationTool::circle) {
                ellipse(box);
            } else {
                segment(box.topLeft(), box.topRight());
                segment(box.topRight(), box.bottomRight());
                segment(box.bottomRight(), box.bottomLeft());
                segment(box.bottomLeft(), box.topLeft());
            }
            break;
        }
        case PresentationTool::interact:
        case PresentationTool::laser:
        case PresentationTool::hand:
            break;
        }
    }

    QSizeF m_size;
    AnnotationMetrics m_metrics;
    double m_scale;
    QPoint m_origin;
    QSize m_rasterSize;
    double m_radius;
    std::optional<MarkRaster> m_raster;
};

QRgb markPixel() {
    return qPremultiply(AnnotationMetrics::markColor().rgba());
}

// A hand pointing up, in glyph units; the top-left corner of the raised
// finger sits at the origin, which is the pointer position.
QPainterPath handGlyph() {
    QPainterPath path;
    path.moveTo(0, 0);
    path.lineTo(0, 25);
    path.lineTo(-7, 20);
    path.quadTo(-16, 17, -12, 25);
    path.lineTo(2, 43);
    path.lineTo(21, 43);
    path.lineTo(27, 25);
    path.quadTo(29, 17, 21, 20);
    path.lineTo(8, 15);
    path.lineTo(8, 0);
    path.quadTo(4, -7, 0, 0);
    path.closeSubpath();
    return path;
}

void drawPointer(std::span<const PointerSample> samples, double time, QSizeF size,
                 QPainter& painter) {
    // One backward walk: first to the latest sample at or before `time`, then
    // on from there for the trail. Every trail candidate lies at or before
    // that sample, since nothing after it is at or before `time`.
    size_t latest = samples.size();
    for (size_t i = samples.size(); i-- > 0;) {
        if (samples[i].time <= time) {
            latest = i;
            break;
        }
    }
    if (latest == samples.size()) {
        return;
    }
    const PointerSample& current = samples[latest];
    if (!current.point || !(time - current.time < AnnotationMetrics::pointerFreshness)) {
        return;
    }
    const AnnotationMetrics metrics = AnnotationMetrics::forSize(size);
    const auto scaled = [&](const MarkPoint& p) {
        return QPointF(p.x * size.width(), p.y * size.height());
    };

    if (current.style == PresentationTool::hand) {
        SavedPainterState state(painter);
        painter.translate(scaled(*current.point));
        painter.scale(metrics.handScale, metrics.handScale);
        painter.setPen(QPen(AnnotationMetrics::handOutline(), AnnotationMetrics::handOutlineWidth,
                            Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(AnnotationMetrics::handFill());
        painter.drawPath(handGlyph());
        return;
    }
    if (current.style != PresentationTool::laser) {
        return;
    }

    std::array<const PointerSample*, AnnotationMetrics::laserTrailLength> trail{};
    size_t count = 0;
    for (size_t i = latest + 1; i-- > 0 && count < trail.size();) {
        const PointerSample& sample = samples[i];
        if (sample.style == PresentationTool::laser && sample.point && sample.time <= time &&
            time - sample.time < AnnotationMetrics::laserTrailWindow) {
            trail[count++] = &sample;
        }
    }
    SavedPainterState state(painter);
    painter.setPen(Qt::NoPen);
    // Oldest first, so the newest and most opaque dot sits on top.
    for (size_t i = count; i-- > 0;) {
        const PointerSample& sample = *trail[i];
        const double alpha =
            std::max(0.0, 1 - (time - sample.time) / AnnotationMetrics::laserTrailWindow);
        painter.setBrush(AnnotationMetrics::laserColor(alpha));
        painter.drawEllipse(scaled(*sample.point), metrics.laserDotRadius, metrics.laserDotRadius);
    }
}

} // namespace

void AnnotationRenderer::draw(const AnnotationTimeline& timeline, double time, QSizeF size,
                              QPainter& painter) {
    draw(timeline.marks, timeline.pointers, time, size, painter);
}

void AnnotationRenderer::draw(std::span<const AnnotationMark> marks,
                              std::span<const PointerSample> pointers, double time, QSizeF size,
                              QPainter& painter) {
    // An empty or non-finite area has nothing to show and no usable clip.
    if (!usable(size)) {
        return;
    }
    SavedPainterState state(painter);
    const QRectF area(QPointF(0, 0), size);
    painter.setClipRect(area, Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing, true);

    // The marks go into a layer at the painter's device resolution, laid
    // over the target in one go; so the painter's clip, transform and opacity
    // still apply.
    const QTransform device = painter.deviceTransform();
    double scale =
        std::max(std::hypot(device.m11(), device.m12()), std::hypot(device.m21(), device.m22()));
    const QRectF visible = area & painter.clipBoundingRect();
    if (std::isfinite(scale) && scale > 0 && !visible.isEmpty() && !marks.empty()) {
        scale = std::min(scale, std::sqrt(maxLayerPixels / (visible.width() * visible.height())));
        const QPoint topLeft(int(std::floor(visible.left() * scale)),
                             int(std::floor(visible.top() * scale)));
        const QPoint bottomRight(int(std::ceil(visible.right() * scale)),
                                 int(std::ceil(visible.bottom() * scale)));
        const QRect grid(topLeft,
                         QSize(bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y()));
        MarkStroker stroker(size, scale, grid.topLeft(), grid.size());
        stroker.strokeAll(marks, time);
        const std::optional<MarkRaster>& raster = stroker.raster();
        if (raster && !raster->bounds().isEmpty()) {
            const QRect touched = raster->bounds();
            QImage layer(touched.size(), QImage::Format_ARGB32_Premultiplied);
            if (!layer.isNull()) {
                layer.fill(Qt::transparent);
                raster->writeTo(layer, touched.topLeft(), markPixel());
                const QRectF target(QPointF(grid.topLeft() + touched.topLeft()) / scale,
                                    QSizeF(touched.size()) / scale);
                // Only a rotated or oddly placed painter resamples the layer.
                painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
                painter.drawImage(target, layer);
            }
        }
    }
    drawPointer(pointers, time, size, painter);
}

std::optional<QImage> AnnotationRenderer::image(const AnnotationTimeline& timeline, double time,
                                                QSizeF size) {
    if (!std::isfinite(size.width()) || !std::isfinite(size.height())) {
        return std::nullopt;
    }
    const double width = std::trunc(size.width());
    const double height = std::trunc(size.height());
    constexpr double limit = std::numeric_limits<int>::max();
    if (width < 1 || height < 1 || width > limit || height > limit) {
        return std::nullopt;
    }
    QImage image(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        return std::nullopt;
    }
    image.fill(Qt::transparent);
    // QImage rows run top to bottom already, so nothing needs flipping, and
    // the marks can be written straight into the image's pixels.
    {
        MarkStroker stroker(size, 1, QPoint(0, 0), image.size());
        stroker.strokeAll(timeline.marks, time);
        if (stroker.raster()) {
            stroker.raster()->writeTo(image, QPoint(0, 0), markPixel());
        }
    }
    if (!timeline.pointers.empty()) {
        QPainter painter(&image);
        painter.setClipRect(QRectF(QPointF(0, 0), size));
        painter.setRenderHint(QPainter::Antialiasing, true);
        drawPointer(timeline.pointers, time, size, painter);
    }
    return image;
}

} // namespace quillet
