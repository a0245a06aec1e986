/*
 * Carries the bubble's rectangle to the application's settings as text and back again. Saving is a
 * plain write. Loading reads the text, parses it and then tests the result against the screens
 * connected at that moment, and a failure at any of these steps yields nothing, so the caller
 * needs a default of its own.
 */
#include "CameraFrameSetting.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <cmath>

namespace quillet {

QString cameraFrameText(const QRect& frame) {
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(frame.x())
        .arg(frame.y())
        .arg(frame.width())
        .arg(frame.height());
}

std::optional<QRect> cameraFrameFromText(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*\{\s*\{\s*([-+0-9.eE]+)\s*,\s*([-+0-9.eE]+)\s*\}\s*,)"
                       R"(\s*\{\s*([-+0-9.eE]+)\s*,\s*([-+0-9.eE]+)\s*\}\s*\}\s*$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    double values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = match.captured(i + 1).toDouble(&ok);
        // The pattern checks only which characters occur, so "1-2" gets this far and fails the
        // conversion. The limit keeps the rounding below within int, and so the sum of an origin
        // and a side.
        if (!ok || !std::isfinite(values[i]) || std::abs(values[i]) > 1e6) {
            return std::nullopt;
        }
    }
    const QRect frame(
        static_cast<int>(std::lround(values[0])), static_cast<int>(std::lround(values[1])),
        static_cast<int>(std::lround(values[2])), static_cast<int>(std::lround(values[3])));
    // Tested after rounding, so a width of 0.4 becomes 0 and is refused, as is a negative one.
    if (frame.isEmpty()) {
        return std::nullopt;
    }
    return frame;
}

std::optional<QRect> restorableCameraFrame(const QString& text,
                                           const QList<QRect>& availableAreas) {
    const std::optional<QRect> frame = cameraFrameFromText(text);
    if (!frame) {
        return std::nullopt;
    }
    for (const QRect& area : availableAreas) {
        // One shared pixel is enough: on an area 1920 wide starting at 0, a frame at x = 1919 is
        // still restored.
        if (area.intersects(*frame)) {
            return frame;
        }
    }
    return std::nullopt;
}

void rememberCameraFrame(const QRect& frame) {
    QSettings().setValue(QLatin1String(cameraFrameKey), cameraFrameText(frame));
}

std::optional<QRect> rememberedCameraFrame() {
    const QString text = QSettings().value(QLatin1String(cameraFrameKey)).toString();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) {
        areas.append(screen->availableGeometry());
    }
    return restorableCameraFrame(text, areas);
}

} // namespace quillet
