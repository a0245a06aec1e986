/*
 * Derives drawing sizes from the target's smaller side, with lower limits: side 1080 gives line
 * width 4.32, side 400 gives 2 instead of 1.6.
 */
#include "AnnotationMetrics.h"

#include <algorithm>

namespace quillet {

AnnotationMetrics AnnotationMetrics::forSize(QSizeF size) {
    const double s = std::min(size.width(), size.height());
    AnnotationMetrics metrics;
    metrics.lineWidth = std::max(0.004 * s, 2.0);
    metrics.arrowheadLength = std::max(0.025 * s, 10.0);
    metrics.laserDotRadius = std::max(0.006 * s, 3.0);
    metrics.handScale = std::max(s / 700, 0.7);
    return metrics;
}

} // namespace quillet
