#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

namespace quillet {

// Where the capture panel goes and how tall it becomes.
namespace panelPlacement {

constexpr int minimumHeight = 88;

// The edge of the panel nearest the tray, which stays where it is while the
// panel's height changes: the top under a tray in the upper half of the
// screen (or one that does not say where it is), else the bottom.
enum class Edge { top, bottom };
Edge anchoredEdge(const QRect& icon, const QRect& available);

// Top-left corner of a panel of `panel` size beside the tray icon's rectangle
// `icon`, kept 12 inside the sides of `available` (the right inset wins when
// the panel is too wide). Under a top tray it hangs 8 below the icon, kept 8
// inside the bottom; over a bottom tray its bottom edge is 8 above the icon,
// kept 8 inside the available area (which ends where the tray begins).
QPoint position(const QRect& icon, const QRect& available, QSize panel);

// The icon rectangle to place under when the tray does not say where its icon
// is: the top-right corner of the available area.
QRect fallbackIcon(const QRect& available);

// The new height for a reported content height, or none when the panel stays
// as it is (not finite, below the minimum, or within half a point).
std::optional<int> adjustedHeight(double reported, int current);

} // namespace panelPlacement
} // namespace quillet
