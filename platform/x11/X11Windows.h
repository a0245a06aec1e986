#pragma once

#include "X11Connection.h"

#include <QByteArray>
#include <QRect>
#include <QString>
#include <optional>
#include <vector>

namespace quillet::x11 {

// A managed application window as the user sees it on screen.
struct X11Window {
    xcb_window_t client = XCB_NONE;   // the application's own window
    xcb_window_t topLevel = XCB_NONE; // its ancestor on the root (the WM frame)
    QRect frame;                      // the client's area in root coordinates
    QString title;
    uint32_t pid = 0;        // _NET_WM_PID, 0 when unknown
    QByteArray instanceName; // WM_CLASS
    QByteArray className;
};

// The viewable application windows, topmost first. Windows that are not
// applications' (panels, the desktop, menus, tooltips) are left out.
std::vector<X11Window> stackedWindows(X11Connection& connection);

// The client's area in root coordinates; none when the window is gone.
std::optional<QRect> windowFrame(X11Connection& connection, xcb_window_t window);
QString windowTitle(X11Connection& connection, xcb_window_t window);

// A compositing manager owns _NET_WM_CM_S<screen>.
bool compositingManagerRunning(X11Connection& connection);

} // namespace quillet::x11
