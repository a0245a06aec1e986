/*
 * Finds the application windows on an X11 screen and reads what a window picker or recorder needs
 * to know about them. stackedWindows() asks for the root's children, drops those that are not
 * visible, looks inside the rest for the client window, and fills in one record per client that
 * passes the filters. The helpers are separate requests to the server, so a window can vanish
 * between two of them; a null reply then means "skip" or "unknown" and is not treated as an error.
 * No state is kept here between calls apart from the connection passed in.
 */
#include "X11Windows.h"

#include <QByteArrayList>
#include <deque>

namespace quillet::x11 {

namespace {

// The length counts 32-bit units, so the default of 1024 reads at most 4096 bytes and a longer
// value is cut there. A failed request gives a null reply, while a property that does not exist
// gives a reply whose type is None and whose value is empty, so callers have to tell the two
// apart.
XcbReply<xcb_get_property_reply_t> property(X11Connection& c, xcb_window_t window, xcb_atom_t name,
                                            xcb_atom_t type, uint32_t longLength = 1024) {
    return XcbReply<xcb_get_property_reply_t>(xcb_get_property_reply(
        c.get(), xcb_get_property(c.get(), 0, window, name, type, 0, longLength), nullptr));
}

bool hasWmState(X11Connection& c, xcb_window_t window) {
    // Zero length transfers no value, because the type in the reply already tells whether the
    // property exists.
    auto reply = property(c, window, c.atom("WM_STATE"), XCB_GET_PROPERTY_TYPE_ANY, 0);
    return reply && reply->type != XCB_ATOM_NONE;
}

// Reparenting window managers put the client a level or two under the frame.
xcb_window_t findClient(X11Connection& c, xcb_window_t topLevel) {
    if (hasWmState(c, topLevel)) {
        return topLevel;
    }
    // Breadth first, so the client nearest to the frame wins. The frame has depth 0 and windows
    // down to depth 3 are expanded, which means that WM_STATE is looked for at most four levels
    // below the frame.
    std::deque<std::pair<xcb_window_t, int>> pending{{topLevel, 0}};
    while (!pending.empty()) {
        auto [window, depth] = pending.front();
        pending.pop_front();
        XcbReply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(c.get(), xcb_query_tree(c.get(), window), nullptr));
        // The window was destroyed meanwhile; its siblings in the queue may still hold the client.
        if (!tree) {
            continue;
        }
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        int count = xcb_query_tree_children_length(tree.get());
        for (int i = 0; i < count; ++i) {
            if (hasWmState(c, children[i])) {
                return children[i];
            }
            if (depth < 3) {
                pending.emplace_back(children[i], depth + 1);
            }
        }
    }
    return XCB_NONE;
}

bool isApplicationWindow(X11Connection& c, xcb_window_t client) {
    auto reply = property(c, client, c.atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM);
    // A window that states no type gives format 0 here and counts as an application. Only an
    // explicit dock or desktop type excludes a window, wherever it stands in the list.
    if (!reply || reply->format != 32) {
        return true;
    }
    const auto* types = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes and an atom takes four, so 8 bytes are 2 types.
    int count = xcb_get_property_value_length(reply.get()) / 4;
    const xcb_atom_t dock = c.atom("_NET_WM_WINDOW_TYPE_DOCK");
    const xcb_atom_t desktop = c.atom("_NET_WM_WINDOW_TYPE_DESKTOP");
    for (int i = 0; i < count; ++i) {
        if (types[i] == dock || types[i] == desktop) {
            return false;
        }
    }
    return true;
}

uint32_t windowPid(X11Connection& c, xcb_window_t window) {
    auto reply = property(c, window, c.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 1);
    // A property of another type than asked for comes back without its value, so the length is
    // checked before four bytes are read from it.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) {
        return 0;
    }
    return *static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
}

void readClass(X11Connection& c, X11Window& w) {
    auto reply = property(c, w.client, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    if (!reply) {
        return;
    }
    // The value is two NUL-terminated strings, instance first: "xterm\0XTerm\0" splits into
    // "xterm", "XTerm" and an empty rest. With the second string missing, value(1) gives an empty
    // class name.
    QByteArray value(static_cast<const char*>(xcb_get_property_value(reply.get())),
                     xcb_get_property_value_length(reply.get()));
    QList<QByteArray> parts = value.split('\0');
    if (!parts.isEmpty()) {
        w.instanceName = parts.value(0);
        w.className = parts.value(1);
    }
}

} // namespace

std::vector<X11Window> stackedWindows(X11Connection& c) {
    std::vector<X11Window> windows;
    XcbReply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(c.get(), xcb_query_tree(c.get(), c.root()), nullptr));
    if (!tree) {
        return windows;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    int count = xcb_query_tree_children_length(tree.get());
    // All requests go out before the first reply is awaited, so the whole list costs about one
    // round trip instead of one per window. cookies[i] and viewable[i] belong to children[i].
    std::vector<xcb_get_window_attributes_cookie_t> cookies;
    cookies.reserve(count);
    for (int i = 0; i < count; ++i) {
        cookies.push_back(xcb_get_window_attributes(c.get(), children[i]));
    }
    std::vector<bool> viewable(count, false);
    for (int i = 0; i < count; ++i) {
        XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c.get(), cookies[i], nullptr));
        // Viewable means that the window and its ancestors are mapped. Input-only windows have no
        // pixels of their own and are dropped as well.
        viewable[i] = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                      attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
    }
    // The tree lists the root's children bottom to top.
    for (int i = count - 1; i >= 0; --i) {
        if (!viewable[i]) {
            continue;
        }
        X11Window w;
        w.topLevel = children[i];
        w.client = findClient(c, children[i]);
        // Without WM_STATE on the window or below it, no window manager handles it as a client,
        // which is how menus and tooltips usually drop out.
        if (w.client == XCB_NONE || !isApplicationWindow(c, w.client)) {
            continue;
        }
        // Measured on the client and not on topLevel, so the window manager's title bar and
        // borders stay outside the frame.
        auto frame = windowFrame(c, w.client);
        if (!frame || frame->isEmpty()) {
            continue;
        }
        w.frame = *frame;
        w.title = windowTitle(c, w.client);
        w.pid = windowPid(c, w.client);
        readClass(c, w);
        windows.push_back(std::move(w));
    }
    return windows;
}

std::optional<QRect> windowFrame(X11Connection& c, xcb_window_t window) {
    // Geometry gives a position relative to the parent, which may be the WM frame, so only its
    // size is used and the origin is translated to the root. A client at (4, 24) in a borderless
    // frame at (100, 100) gets (104, 124). Both requests are sent before either reply is awaited.
    auto geometryCookie = xcb_get_geometry(c.get(), window);
    auto translateCookie = xcb_translate_coordinates(c.get(), window, c.root(), 0, 0);
    XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c.get(), geometryCookie, nullptr));
    XcbReply<xcb_translate_coordinates_reply_t> origin(
        xcb_translate_coordinates_reply(c.get(), translateCookie, nullptr));
    if (!geometry || !origin) {
        return std::nullopt;
    }
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

QString windowTitle(X11Connection& c, xcb_window_t window) {
    // An empty _NET_WM_NAME is passed over like a missing one, so that WM_NAME can still supply a
    // title.
    if (auto reply = property(c, window, c.atom("_NET_WM_NAME"), c.atom("UTF8_STRING"));
        reply && reply->type != XCB_ATOM_NONE && xcb_get_property_value_length(reply.get()) > 0) {
        return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                 xcb_get_property_value_length(reply.get()));
    }
    if (auto reply = property(c, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY);
        reply && reply->type != XCB_ATOM_NONE) {
        return QString::fromLatin1(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                   xcb_get_property_value_length(reply.get()));
    }
    return {};
}

bool compositingManagerRunning(X11Connection& c) {
    // The selection's name carries the screen number: _NET_WM_CM_S0 for screen 0.
    xcb_atom_t selection = c.atom("_NET_WM_CM_S" + std::to_string(c.screenNumber()));
    if (selection == XCB_ATOM_NONE) {
        return false;
    }
    XcbReply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        c.get(), xcb_get_selection_owner(c.get(), selection), nullptr));
    return owner && owner->owner != XCB_NONE;
}

} // namespace quillet::x11
