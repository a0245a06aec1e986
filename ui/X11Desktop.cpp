/*
 * Talks to the X server over Qt's own xcb connection to query selection owners, set window-manager
 * hints and read tray colours, and samples screen pixels through Qt. Each public function first
 * checks that connection, and a missing one ends in false, nullopt or no action. Lookups by name
 * go through atom(), which waits for the server's reply, so these calls block briefly.
 */
#include "X11Desktop.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace quillet::x11 {

namespace {
// xcb allocates replies with malloc and leaves them to the caller, so they need free() rather than
// delete.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// Null without an application object or when Qt runs on another platform plugin. Qt owns the
// connection; callers must not disconnect it.
xcb_connection_t* connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Takes the first screen's root, in line with the _S0 selections queried below.
xcb_window_t rootWindow(xcb_connection_t* c) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    return xcb_setup_roots_iterator(setup).data->root;
}

// The 0 passed for only_if_exists makes the server create a missing atom, so XCB_ATOM_NONE here
// means the request failed.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t selectionOwner(xcb_connection_t* c, const char* selection) {
    const xcb_atom_t a = atom(c, selection);
    if (a == XCB_ATOM_NONE) {
        return XCB_WINDOW_NONE;
    }
    Reply<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, a), nullptr));
    return reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
}

// The message names `window` but is delivered to the root, where the window manager listens with
// these event masks. `data` may hold at most five values, the size of data32; those not given stay
// zero.
void sendToRoot(xcb_connection_t* c, xcb_window_t window, xcb_atom_t type,
                std::initializer_list<uint32_t> data) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    int i = 0;
    for (uint32_t value : data) {
        event.data.data32[i++] = value;
    }
    xcb_send_event(c, 0, rootWindow(c),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}
} // namespace

bool compositingManagerRunning() {
    xcb_connection_t* c = connection();
    return c && selectionOwner(c, "_NET_WM_CM_S0") != XCB_WINDOW_NONE;
}

void pinToAllDesktops(QWindow& window) {
    xcb_connection_t* c = connection();
    if (!c) {
        return;
    }
    const auto id = xcb_window_t(window.winId());
    const uint32_t allDesktops = 0xFFFFFFFF;
    const xcb_atom_t desktop = atom(c, "_NET_WM_DESKTOP");
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    const xcb_atom_t sticky = atom(c, "_NET_WM_STATE_STICKY");
    const xcb_atom_t skipTaskbar = atom(c, "_NET_WM_STATE_SKIP_TASKBAR");
    const xcb_atom_t skipPager = atom(c, "_NET_WM_STATE_SKIP_PAGER");
    // The property serves a window manager that reads it at map time, the
    // messages one that manages the window already.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1,
                        &allDesktops);
    // The second value, 1, marks the request as coming from an application.
    sendToRoot(c, id, desktop, {allDesktops, 1});
    constexpr uint32_t add = 1;
    constexpr uint32_t fromApplication = 1;
    // One _NET_WM_STATE message carries at most two states, so three states take two messages and
    // the unused slot here is XCB_ATOM_NONE.
    sendToRoot(c, id, state, {add, sticky, XCB_ATOM_NONE, fromApplication});
    sendToRoot(c, id, state, {add, skipTaskbar, skipPager, fromApplication});
    // xcb buffers requests; without the flush these could wait until something else sends them.
    xcb_flush(c);
}

std::optional<QColor> trayForegroundColor() {
    xcb_connection_t* c = connection();
    if (!c) {
        return std::nullopt;
    }
    const xcb_window_t tray = selectionOwner(c, "_NET_SYSTEM_TRAY_S0");
    const xcb_atom_t colors = atom(c, "_NET_SYSTEM_TRAY_COLORS");
    if (tray == XCB_WINDOW_NONE || colors == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, tray, colors, XCB_ATOM_CARDINAL, 0, 12), nullptr));
    // The request counts in 32-bit units but this length is in bytes: 12 bytes are the three
    // values read below.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 12) {
        return std::nullopt;
    }
    // Red, green and blue of the foreground, 16 bits each.
    const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // Keeps the high byte of each channel: 0xFFFF becomes 255 and 0x8000 becomes 128.
    return QColor::fromRgb(int(v[0] >> 8), int(v[1] >> 8), int(v[2] >> 8));
}

std::optional<QColor> colorAround(const QRect& rect) {
    QScreen* screen = QGuiApplication::screenAt(rect.center());
    if (!screen || rect.isEmpty() || !connection()) {
        return std::nullopt;
    }
    // `rect` is in global coordinates, while the grab is relative to its screen. On a screen
    // starting at x = 1920, a rect at x = 2000 is grabbed from 2000 - 2 - 1920 = 78.
    const QRect area = rect.adjusted(-2, -2, 2, 2).translated(-screen->geometry().topLeft());
    const QImage image = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) {
        return std::nullopt;
    }
    // Only the 2-pixel frame outside the icon itself counts.
    long r = 0, g = 0, b = 0, n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // For a 24x24 icon grabbed as 28x28 pixels, x and y from 2 to 25 are skipped, leaving
            // 784 - 576 = 208 pixels to average.
            const bool inside = x >= 2 && y >= 2 && x < image.width() - 2 && y < image.height() - 2;
            if (inside) {
                continue;
            }
            const QRgb px = image.pixel(x, y);
            r += qRed(px);
            g += qGreen(px);
            b += qBlue(px);
            ++n;
        }
    }
    if (n == 0) {
        return std::nullopt;
    }
    return QColor(int(r / n), int(g / n), int(b / n));
}

} // namespace quillet::x11
