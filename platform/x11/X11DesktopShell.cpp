#include "X11DesktopShell.h"

#include "X11InputWatcher.h"
#include "X11KeyWatcher.h"
#include "X11PressMonitor.h"
#include "X11Windows.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWindow>
#include <cmath>
#include <vector>
#include <xcb/shape.h>

namespace quillet::x11 {

namespace {

// Null before the application object exists or when Qt does not run on X11. Qt owns the
// connection, so it must not be disconnected here.
xcb_connection_t* qtConnection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Creates the atom if the server does not know it. Each call waits for a round trip; unlike
// X11Connection::atom(), nothing is remembered.
xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Sends a client message about the window to the root window. The data may hold at most five
// values, the size of data32; slots not given stay zero.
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
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // The window manager selects substructure redirection on the root window, so this mask is what
    // makes the message reach it.
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

} // namespace

X11DesktopShell::X11DesktopShell() = default;
X11DesktopShell::~X11DesktopShell() = default;

// Callers ask for the connection each time instead of keeping the pointer, since a call may
// replace a broken connection and destroy the old one.
X11Connection* X11DesktopShell::queries() {
    if (m_queries && m_queries->hasError()) {
        m_queries.reset();
    }
    if (!m_queries) {
        try {
            m_queries = X11Connection::open();
        } catch (const Error&) {
            return nullptr;
        }
    }
    return m_queries.get();
}

bool X11DesktopShell::compositingManagerRunning() {
    X11Connection* c = queries();
    return c && x11::compositingManagerRunning(*c);
}

void X11DesktopShell::keepOnAllDesktops(QWindow& window) {
    xcb_connection_t* c = qtConnection();
    if (!c) {
        return;
    }
    const auto id = xcb_window_t(window.winId());
    const uint32_t allDesktops = 0xFFFFFFFF;
    const xcb_atom_t desktop = internAtom(c, "_NET_WM_DESKTOP");
    const xcb_atom_t state = internAtom(c, "_NET_WM_STATE");
    const xcb_atom_t sticky = internAtom(c, "_NET_WM_STATE_STICKY");
    const xcb_atom_t skipTaskbar = internAtom(c, "_NET_WM_STATE_SKIP_TASKBAR");
    const xcb_atom_t skipPager = internAtom(c, "_NET_WM_STATE_SKIP_PAGER");
    // The property serves a window manager that reads it at map time, the
    // messages one that manages the window already.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1,
                        &allDesktops);
    sendToRoot(c, id, desktop, {allDesktops, 1});
    constexpr uint32_t add = 1;
    constexpr uint32_t fromApplication = 1;
    // A _NET_WM_STATE message carries an action, up to two states and the sender's kind. Three
    // states therefore need two messages, and the first leaves its second state slot empty.
    sendToRoot(c, id, state, {add, sticky, XCB_ATOM_NONE, fromApplication});
    sendToRoot(c, id, state, {add, skipTaskbar, skipPager, fromApplication});
    xcb_flush(c);
}

void X11DesktopShell::setClickThrough(QWindow& window, bool clickThrough) {
    xcb_connection_t* c = qtConnection();
    if (!c) {
        return;
    }
    const auto id = xcb_window_t(window.winId());
    // An empty input region sends every pointer event to the window below;
    // no region at all restores the window's own shape.
    if (clickThrough) {
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
                             id, 0, 0, 0, nullptr);
    } else {
        xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, id, 0, 0, XCB_PIXMAP_NONE);
    }
    xcb_flush(c);
}

void X11DesktopShell::leaveOut(QWindow& window, const QRegion& area) {
    xcb_connection_t* c = qtConnection();
    if (!c) {
        return;
    }
    const auto id = xcb_window_t(window.winId());
    const QRect whole(QPoint(0, 0), window.size());
    const QRegion out = area.translated(-window.geometry().topLeft()) & whole;
    // The bounding shape: the server neither shows nor sends presses to what
    // lies outside it, and the input shape (click-through) only narrows it.
    if (out.isEmpty()) {
        xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, id, 0, 0, XCB_PIXMAP_NONE);
        xcb_flush(c);
        return;
    }
    const qreal ratio = window.devicePixelRatio();
    std::vector<xcb_rectangle_t> kept;
    for (const QRect& r : QRegion(whole) - out) {
        const int left = int(std::floor(r.x() * ratio));
        const int top = int(std::floor(r.y() * ratio));
        const int right = int(std::ceil((r.x() + r.width()) * ratio));
        const int bottom = int(std::ceil((r.y() + r.height()) * ratio));
        kept.push_back(
            {int16_t(left), int16_t(top), uint16_t(right - left), uint16_t(bottom - top)});
    }
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED, id,
                         0, 0, uint32_t(kept.size()), kept.data());
    xcb_flush(c);
}

void X11DesktopShell::takeKeyboard(QWindow& window) {
    xcb_connection_t* c = qtConnection();
    if (!c) {
        return;
    }
    const auto id = xcb_window_t(window.winId());
    XcbReply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    // Our own window is not recorded: a second call while it already has the focus would otherwise
    // overwrite the window to return to.
    if (focus && focus->focus != id) {
        m_previousFocus = focus->focus;
    }
    // Set directly, as Qt does for an override-redirect window, but at the
    // current time: Qt's own request carries the time of the last event it
    // saw, which the server ignores when the focus has changed since (a
    // toolbar pressed through the accessibility bus brings no event).
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, id, XCB_CURRENT_TIME);
    xcb_flush(c);
}

void X11DesktopShell::returnKeyboard(QWindow& window) {
    xcb_connection_t* c = qtConnection();
    if (!c) {
        return;
    }
    const auto id = xcb_window_t(window.winId());
    XcbReply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    // If the focus has moved elsewhere meanwhile, taking it away from its new holder would be
    // wrong, so nothing is changed.
    if (!focus || focus->focus != id) {
        return;
    }
    // The window that had it may have gone meanwhile; asked on the query
    // connection, so a vanished window is no error on Qt's.
    xcb_window_t target = XCB_INPUT_FOCUS_POINTER_ROOT;
    // Values 0 and 1 stand for no focus and for focus following the pointer, not for windows, so
    // they are not looked up and the target stays the pointer root.
    if (X11Connection* q = queries(); q && m_previousFocus > XCB_INPUT_FOCUS_POINTER_ROOT) {
        XcbReply<xcb_generic_error_t> error;
        xcb_generic_error_t* raw = nullptr;
        XcbReply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
            q->get(), xcb_get_window_attributes(q->get(), m_previousFocus), &raw));
        // XCB allocates the error and leaves it to the caller; XcbReply takes it over so that it
        // is released with the scope.
        error.reset(raw);
        // The server rejects focus on a window that is not viewable, so an unmapped predecessor is
        // passed over as well as a destroyed one.
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
            target = m_previousFocus;
        }
    }
    // Cleared so that a later return cannot hand the focus to a window remembered from this round.
    m_previousFocus = 0;
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, target, XCB_CURRENT_TIME);
    xcb_flush(c);
}

std::optional<QColor> X11DesktopShell::trayForegroundColor() {
    X11Connection* c = queries();
    if (!c) {
        return std::nullopt;
    }
    // The tray selection is per screen: on screen 0 the name is _NET_SYSTEM_TRAY_S0. Its owner is
    // the tray window, which carries the colours.
    const xcb_atom_t selection = c->atom("_NET_SYSTEM_TRAY_S" + std::to_string(c->screenNumber()));
    const xcb_atom_t colors = c->atom("_NET_SYSTEM_TRAY_COLORS");
    if (selection == XCB_ATOM_NONE || colors == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    XcbReply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        c->get(), xcb_get_selection_owner(c->get(), selection), nullptr));
    if (!owner || owner->owner == XCB_NONE) {
        return std::nullopt;
    }
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c->get(), xcb_get_property(c->get(), 0, owner->owner, colors, XCB_ATOM_CARDINAL, 0, 12),
        nullptr));
    // The request counts in 32-bit units, the length here in bytes: 12 bytes are the three values
    // read below. A shorter or differently formatted property is refused before it is read.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 12) {
        return std::nullopt;
    }
    // Red, green and blue of the foreground, 16 bits each.
    const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // The high byte of each 16-bit channel is kept: 0xFFFF gives 255, 0x8000 gives 128.
    return QColor::fromRgb(int(v[0] >> 8), int(v[1] >> 8), int(v[2] >> 8));
}

std::optional<QColor> X11DesktopShell::colorAround(const QRect& rect) {
    QScreen* screen = QGuiApplication::screenAt(rect.center());
    if (!screen || rect.isEmpty()) {
        return std::nullopt;
    }
    // Grown by 2 on each side and moved from global to screen coordinates, which grabWindow()
    // expects. A 22 by 22 icon at x 1930 on a screen starting at 1920 gives a 26 by 26 area at x
    // 8.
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
    // The plain average of the frame; in a 26 by 26 image that is 676 - 484 = 192 pixels.
    return QColor(int(r / n), int(g / n), int(b / n));
}

std::unique_ptr<PressMonitor> X11DesktopShell::watchPresses() {
    return std::make_unique<X11PressMonitor>();
}

std::unique_ptr<InputWatcher> X11DesktopShell::watchInput() {
    auto watcher = std::make_unique<X11InputWatcher>();
    if (!watcher->active()) {
        return nullptr;
    }
    return watcher;
}

std::unique_ptr<KeyWatcher> X11DesktopShell::watchKeys() {
    auto watcher = std::make_unique<X11KeyWatcher>();
    // A watcher that could not start is dropped, so callers have just null to test for.
    if (!watcher->active()) {
        return nullptr;
    }
    return watcher;
}

} // namespace quillet::x11
