/*
 * Computes the panel's corner and height from plain rectangles and numbers, keeping no state.
 */
#include "PanelPlacement.h"

#include <algorithm>
#include <cmath>

namespace quillet::panelPlacement {

QPoint position(const QRect& icon, const QRect& available, QSize panel) {
    const QRect usable = available.adjusted(12, 8, -12, -8);
    // On a 1920 wide screen, an icon at 1800, 24 wide, centres a 320 wide panel at 1652; the right
    // limit then moves it to 1588.
    int x = icon.x() + icon.width() / 2 - panel.width() / 2;
    x = std::max(x, usable.left());
    x = std::min(x, usable.x() + usable.width() - panel.width());
    int y = icon.y() + icon.height() + 8;
    y = std::min(y, usable.y() + usable.height() - panel.height());
    return {x, y};
}

QRect fallbackIcon(const QRect& available) {
    return QRect(available.x() + available.width(), available.y(), 0, 0);
}

std::optional<int> adjustedHeight(double reported, int current) {
    if (!std::isfinite(reported) || reported < minimumHeight) {
        return std::nullopt;
    }
    // From 300, a reported 300.4 changes nothing and 300.6 gives 301.
    if (std::abs(current - reported) <= 0.5) {
        return std::nullopt;
    }
    return int(std::ceil(reported));
}

} // namespace quillet::panelPlacement
