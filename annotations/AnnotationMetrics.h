#pragma once

#include <QColor>
#include <QSizeF>

namespace quillet {

// What the renderer paints with. The size-dependent values scale with the
// smaller side of the target so marks keep their look in any frame size.
struct AnnotationMetrics {
    static constexpr double arrowheadHalfAngle = 0.5; // radians
    // A one-point pen stroke is drawn as this short line so its round caps
    // make a dot.
    static constexpr double penDotNudge = 0.1;
    // A pointer sample older than this no longer shows the pointer.
    static constexpr double pointerFreshness = 0.18;
    static constexpr double laserTrailWindow = 0.35;
    static constexpr int laserTrailLength = 12;
    // In glyph units, so it scales with the glyph.
    static constexpr double handOutlineWidth = 2;

    static QColor markColor() { return QColor::fromRgbF(1.0f, 0.25f, 0.2f, 1.0f); }
    static QColor laserColor(double alpha) {
        return QColor::fromRgbF(1.0f, 0.18f, 0.14f, float(alpha));
    }
    static QColor handFill() { return QColor::fromRgbF(1.0f, 1.0f, 1.0f, 1.0f); }
    static QColor handOutline() { return QColor::fromRgbF(0.08f, 0.08f, 0.08f, 1.0f); }

    double lineWidth = 2;
    double arrowheadLength = 10;
    double laserDotRadius = 3;
    double handScale = 0.7;

    static AnnotationMetrics forSize(QSizeF size);
};

} // namespace quillet
