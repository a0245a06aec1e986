#pragma once

#include <QColor>
#include <QRect>
#include <optional>

class QWindow;

namespace quillet {

// The few X11 window-manager conventions Qt has no API for. Every call does
// nothing (or answers "unknown") outside an X11 session.
namespace x11 {

// A compositing manager owns _NET_WM_CM_Sn: translucent windows blend.
bool compositingManagerRunning();

// Shows the window on every virtual desktop and keeps it out of the taskbar,
// the pager and window cycling. Call after the window is shown.
void pinToAllDesktops(QWindow& window);

// The foreground colour the tray asks icons to use (_NET_SYSTEM_TRAY_COLORS),
// when it says one.
std::optional<QColor> trayForegroundColor();

// The average colour of the screen just around `rect` (the tray behind the icon).
std::optional<QColor> colorAround(const QRect& rect);

} // namespace x11
} // namespace quillet
