#pragma once

#include "annotations/AnnotationTimeline.h"

#include <QImage>
#include <QSizeF>
#include <optional>
#include <span>

class QPainter;

namespace quillet {

// Paints a timeline as it looked at one media time: the marks shown then,
// each revealed as far as it had been drawn, and the laser trail or the hand
// pointer. Used live by the overlay and per frame by the compositor, so both
// show the same picture. Stateless and safe to call from any thread.
class AnnotationRenderer {
public:
    // Paints into `painter`, whose origin must be the top-left of the area
    // that corresponds to the capture rectangle, in units of `size`. The
    // painter's state is left as it was; nothing is painted outside `size`.
    static void draw(const AnnotationTimeline& timeline, double time, QSizeF size,
                     QPainter& painter);
    // The same for part of a timeline: some of its marks, and the pointer
    // samples from some point on (those from the last 0.35 s before `time`
    // are all the pointer needs), so a live view can paint what changed
    // without copying the rest.
    static void draw(std::span<const AnnotationMark> marks, std::span<const PointerSample> pointers,
                     double time, QSizeF size, QPainter& painter);

    // A transparent Format_ARGB32_Premultiplied image of the size truncated
    // to whole pixels, or nothing when that is below 1 pixel, the size is not
    // finite, or the image cannot be allocated.
    static std::optional<QImage> image(const AnnotationTimeline& timeline, double time,
                                       QSizeF size);
};

} // namespace quillet
