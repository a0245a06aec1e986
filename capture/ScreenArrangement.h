#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <optional>

namespace quillet {

// Places of our windows kept in the application's QSettings as the text
// {{x, y}, {width, height}} in global coordinates with the origin at the top
// left: under a key of their own for the last place, and once more for the
// arrangement of monitors the place was left on (under a group and the
// arrangement's name), so a window left on a monitor that is unplugged and
// plugged in again comes back there. Main thread only.

// The name of an arrangement of monitors: each one's geometry and scale, in
// a fixed order.
QString screenArrangement(const QList<QRect>& screens, const QList<double>& scales);

QString placeText(const QRect& frame);
// Nothing when the text is not such a rectangle or the rectangle is empty.
std::optional<QRect> placeFromText(const QString& text);
// The frame in `text` when it meets one of the available areas (screens
// without their panels); a frame on a screen that is gone is not restored.
std::optional<QRect> restorablePlace(const QString& text, const QList<QRect>& availableAreas);

void rememberPlace(const QString& key, const QString& group, const QRect& frame);
// The remembered frame when it meets a connected screen's available area:
// the one of this arrangement of monitors, or else the last one.
std::optional<QRect> rememberedPlace(const QString& key, const QString& group);

} // namespace quillet
