#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

namespace quillet {

// Where the capture panel goes and how tall it becomes.
namespace panelPlacement {

constexpr int minimumHeight = 88;

// Top-left corner of a panel of `panel` size hanging 8 below the tray icon's
// rectangle `icon`, kept 12 inside the sides and 8 inside the bottom of
// `available` (the right inset wins when the panel is too wide).
QPoint position(const QRect& icon, const QRect& available, QSize panel);

// The icon rectangle to place under when the tray does not say where its icon
// is: the top-right corner of the available area.
QRect fallbackIcon(const QRect& available);

// The new height for a reported content height, or none when the panel stays
// as it is (not finite, below the minimum, or within half a point).
std::optional<int> adjustedHeight(double reported, int current);

} // namespace panelPlacement
} // namespace quillet
