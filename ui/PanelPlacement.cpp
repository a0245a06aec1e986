#include "PanelPlacement.h"

#include <algorithm>
#include <cmath>

namespace quillet::panelPlacement {

Edge anchoredEdge(const QRect& icon, const QRect& available) {
    if (icon.isEmpty()) {
        return Edge::top;
    }
    return icon.center().y() > available.center().y() ? Edge::bottom : Edge::top;
}

QPoint position(const QRect& icon, const QRect& available, QSize panel) {
    const QRect usable = available.adjusted(12, 8, -12, -8);
    int x = icon.x() + icon.width() / 2 - panel.width() / 2;
    x = std::max(x, usable.left());
    x = std::min(x, usable.x() + usable.width() - panel.width());
    const int lowest = usable.y() + usable.height() - panel.height();
    if (anchoredEdge(icon, available) == Edge::bottom) {
        // Too tall for the screen: the top stays inside, the panel may then
        // cover the tray.
        const int y = std::min(icon.y() - 8 - panel.height(), lowest);
        return {x, std::max(y, usable.y())};
    }
    return {x, std::min(icon.y() + icon.height() + 8, lowest)};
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
