/*
 * Works out what a timeline shows at one moment as a small comparable state plus the pixel
 * rectangles it can touch. Marks and pointer are handled separately, so a change in one leaves the
 * other comparing equal. Points are scaled from the unit square to the frame, gathered into
 * extents, widened by what the strokes add around them, and finally clipped to whole pixels of the
 * frame.
 */
#include "DrawingMoment.h"

#include "annotations/AnnotationMetrics.h"

#include <QRectF>
#include <algorithm>

namespace quillet {

namespace {

// Antialiasing reaches a little past the geometry.
constexpr double kSoftEdge = 2.0;

// Tells the tools that leave marks from the rest; laser and hand count only as pointer styles
// further down.
bool paints(PresentationTool tool) {
    switch (tool) {
    case PresentationTool::pen:
    case PresentationTool::arrow:
    case PresentationTool::rectangle:
    case PresentationTool::circle:
        return true;
    case PresentationTool::interact:
    case PresentationTool::laser:
    case PresentationTool::hand:
        return false;
    }
    return false;
}

// Keeps plain minima and maxima because uniting QRectF values ignores a null rectangle, and a
// single point is one. Here a lone point counts and gains an area once the margin is added.
class Extent {
public:
    void add(QPointF p) {
        if (!m_any) {
            m_left = m_right = p.x();
            m_top = m_bottom = p.y();
            m_any = true;
            return;
        }
        m_left = std::min(m_left, p.x());
        m_right = std::max(m_right, p.x());
        m_top = std::min(m_top, p.y());
        m_bottom = std::max(m_bottom, p.y());
    }
    QRectF grownBy(double margin) const {
        if (!m_any) {
            return {};
        }
        return QRectF(QPointF(m_left - margin, m_top - margin),
                      QPointF(m_right + margin, m_bottom + margin));
    }

private:
    bool m_any = false;
    double m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
};

} // namespace

DrawingMoment DrawingMoment::at(const AnnotationTimeline& timeline, double time, QSize frame) {
    DrawingMoment moment;
    const QSizeF size(frame);
    const AnnotationMetrics metrics = AnnotationMetrics::forSize(size);
    const auto scaled = [&](const MarkPoint& p) {
        return QPointF(p.x * size.width(), p.y * size.height());
    };
    QRectF covered;
    QRectF pointed;

    // The same reveal as AnnotationMark::pointsAt, kept as counts.
    for (size_t index = 0; index < timeline.marks.size(); ++index) {
        const AnnotationMark& mark = timeline.marks[index];
        // A mark whose first sample is still to come is left out altogether, so it does not affect
        // the comparison before it appears.
        if (!paints(mark.tool) || !mark.isShownAt(time) || mark.samples.empty() ||
            mark.points.empty() || !(mark.samples.front() <= time)) {
            continue;
        }
        Mark state;
        state.index = index;
        Extent extent;
        const size_t count = std::min(mark.samples.size(), mark.points.size());
        // With samples at 1.0, 1.2 and 1.6 and a time of 1.3, two points are revealed and
        // towardsNext is 0.1 / 0.4 = 0.25. Once all points are out the state stops changing, so
        // later frames compare equal for as long as the mark is shown.
        for (size_t i = 0; i < count; ++i) {
            if (mark.samples[i] <= time) {
                ++state.revealed;
                extent.add(scaled(mark.points[i]));
                continue;
            }
            if (i > 0 && mark.samples[i - 1] < mark.samples[i] && mark.samples[i - 1] < time) {
                state.towardsNext =
                    (time - mark.samples[i - 1]) / (mark.samples[i] - mark.samples[i - 1]);
                // The point in between lies on the way to the next one.
                extent.add(scaled(mark.points[i]));
            }
            break;
        }
        // A stroke reaches half its width to either side of its points. The arrowhead's full
        // length is added on all sides, whatever way the arrow points.
        double margin = metrics.lineWidth / 2 + kSoftEdge;
        if (mark.tool == PresentationTool::arrow) {
            margin += metrics.arrowheadLength;
        } else if (mark.tool == PresentationTool::pen) {
            margin += AnnotationMetrics::penDotNudge;
        }
        covered |= extent.grownBy(margin);
        moment.m_marks.push_back(state);
    }

    // The pointer, as the renderer picks it.
    const auto& samples = timeline.pointers;
    // The list's size stands for "no sample yet". Searching from the end finds the last entry in
    // the list that is not later than the moment.
    size_t latest = samples.size();
    for (size_t i = samples.size(); i-- > 0;) {
        if (samples[i].time <= time) {
            latest = i;
            break;
        }
    }
    if (latest < samples.size()) {
        const PointerSample& current = samples[latest];
        // A latest sample without a point hides the pointer, even if an earlier one had a
        // position.
        const bool fresh =
            current.point && time - current.time < AnnotationMetrics::pointerFreshness;
        if (fresh && current.style == PresentationTool::hand) {
            // The glyph with its curves' control points, and its outline.
            const double k = metrics.handScale;
            const QPointF at = scaled(*current.point);
            const double outline = AnnotationMetrics::handOutlineWidth / 2 * k + kSoftEdge;
            pointed = QRectF(QPointF(at.x() - 16 * k - outline, at.y() - 7 * k - outline),
                             QPointF(at.x() + 29 * k + outline, at.y() + 43 * k + outline));
            // The hand does not fade, so its state holds no time and stays equal until another
            // sample takes over or this one goes stale.
            moment.m_pointer = Pointer{latest, std::nullopt};
        } else if (fresh && current.style == PresentationTool::laser) {
            Extent extent;
            int dots = 0;
            // Walks back from the latest sample. Samples of another style, without a point or too
            // old are passed over and do not use up the trail's length.
            for (size_t i = latest + 1; i-- > 0 && dots < AnnotationMetrics::laserTrailLength;) {
                const PointerSample& sample = samples[i];
                if (sample.style == PresentationTool::laser && sample.point &&
                    sample.time <= time &&
                    time - sample.time < AnnotationMetrics::laserTrailWindow) {
                    extent.add(scaled(*sample.point));
                    ++dots;
                }
            }
            pointed = extent.grownBy(metrics.laserDotRadius + kSoftEdge);
            // Storing the time makes laser moments at different times unequal, even when the same
            // dots are in reach.
            moment.m_pointer = Pointer{latest, time};
        }
    }

    const QRect whole(QPoint(0, 0), frame);
    // Aligning rounds outwards, so a span from 10.2 to 20.1 covers pixels 10 to 20. A mark wholly
    // outside the frame stays in the list but adds no bounds.
    moment.m_marksBounds = covered.toAlignedRect() & whole;
    moment.m_pointerBounds = pointed.toAlignedRect() & whole;
    return moment;
}

} // namespace quillet
