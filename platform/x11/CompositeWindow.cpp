#include "CompositeWindow.h"

#include <QCoreApplication>
#include <xcb/composite.h>

namespace quillet::x11 {

CompositeWindow::CompositeWindow(X11Connection& connection, xcb_window_t window)
    : m_connection(connection)
    , m_window(window) {
    xcb_connection_t* c = connection.get();
    if (!connection.hasExtension(&xcb_composite_id)) {
        throw x11Error(QCoreApplication::translate(
            "CompositeWindow", "Window capture needs the X Composite extension."));
    }
    XcbReply<xcb_composite_query_version_reply_t> version(
        xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 4), nullptr));
    if (!version || (version->major_version == 0 && version->minor_version < 2)) {
        throw x11Error(QCoreApplication::translate(
            "CompositeWindow", "Window capture needs the X Composite extension 0.2."));
    }
    const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    XcbReply<xcb_generic_error_t> error(xcb_request_check(
        c, xcb_change_window_attributes_checked(c, window, XCB_CW_EVENT_MASK, &events)));
    if (error) {
        throw x11Error(
            QCoreApplication::translate("CompositeWindow", "The captured window was closed."),
            X11ErrorCode::windowClosed);
    }
    // Automatic redirection: the server still shows the window as before,
    // and other compositing clients may redirect it too.
    xcb_composite_redirect_window(c, window, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
}

CompositeWindow::~CompositeWindow() {
    freePixmap();
    // The pixmap is ours and is freed in either case, but requests that name a destroyed window
    // would only raise errors.
    if (!m_destroyed) {
        xcb_composite_unredirect_window(m_connection.get(), m_window,
                                        XCB_COMPOSITE_REDIRECT_AUTOMATIC);
        const uint32_t none = XCB_EVENT_MASK_NO_EVENT;
        xcb_change_window_attributes(m_connection.get(), m_window, XCB_CW_EVENT_MASK, &none);
    }
    // xcb buffers requests; without a flush the clean-up could stay unsent.
    m_connection.flush();
}

void CompositeWindow::freePixmap() {
    if (m_pixmap != XCB_NONE) {
        xcb_free_pixmap(m_connection.get(), m_pixmap);
        m_pixmap = XCB_NONE;
    }
}

void CompositeWindow::handleEvent(const xcb_generic_event_t& event) {
    // The top bit marks events sent by another client and is masked off to get the type.
    if ((event.response_type & 0x7f) == XCB_DESTROY_NOTIFY) {
        const auto& destroy = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
        if (destroy.window == m_window) {
            m_destroyed = true;
        }
    }
}

CompositeWindow::State CompositeWindow::poll() {
    State state;
    if (m_destroyed) {
        state.exists = false;
        return state;
    }
    xcb_connection_t* c = m_connection.get();
    auto attributesCookie = xcb_get_window_attributes(c, m_window);
    auto geometryCookie = xcb_get_geometry(c, m_window);
    // Asks where the window's own 0,0 lies on the root, because the geometry reply is relative to
    // the parent, often a window manager's frame.
    auto originCookie = xcb_translate_coordinates(c, m_window, m_connection.root(), 0, 0);
    XcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, attributesCookie, nullptr));
    XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, geometryCookie, nullptr));
    XcbReply<xcb_translate_coordinates_reply_t> origin(
        xcb_translate_coordinates_reply(c, originCookie, nullptr));
    // The window can go between the requests, before its destroy event has been handled; one
    // missing reply is enough to report it gone.
    if (!attributes || !geometry || !origin) {
        state.exists = false;
        return state;
    }
    state.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    state.frame = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    state.border = geometry->border_width;
    return state;
}

xcb_pixmap_t CompositeWindow::pixmap(const State& state) {
    // An 800x600 window with a border of 2 has a pixmap of 804x604.
    const QSize size = state.frame.size() + QSize(2 * state.border, 2 * state.border);
    const bool remapped = state.viewable && !m_wasViewable;
    // Stored before the early return, so that unmapping is remembered and the next viewable state
    // counts as a remap.
    m_wasViewable = state.viewable;
    if (!state.viewable) {
        return XCB_NONE;
    }
    if (m_pixmap == XCB_NONE || remapped || size != m_pixmapSize) {
        // Frees the id that earlier calls returned, so a caller should use only the id from its
        // latest call. A mere move does not come here.
        freePixmap();
        m_pixmap = xcb_generate_id(m_connection.get());
        xcb_composite_name_window_pixmap(m_connection.get(), m_window, m_pixmap);
        m_pixmapSize = size;
    }
    return m_pixmap;
}

} // namespace quillet::x11
