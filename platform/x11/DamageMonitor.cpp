/*
 * Creates a DAMAGE object on one drawable, recognises its events on the shared connection and
 * clears the damage gathered so far. m_damage stays XCB_NONE unless the setup got through, and the
 * other methods test it first, so without the extension they do nothing.
 */
#include "DamageMonitor.h"

namespace quillet::x11 {

DamageMonitor::DamageMonitor(X11Connection& connection, xcb_drawable_t drawable)
    : m_connection(connection) {
    xcb_connection_t* c = connection.get();
    if (!connection.hasExtension(&xcb_damage_id)) {
        return;
    }
    // The protocol wants a version agreed on before any other DAMAGE request.
    XcbReply<xcb_damage_query_version_reply_t> version(
        xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
    if (!version) {
        return;
    }
    m_firstEvent = xcb_get_extension_data(c, &xcb_damage_id)->first_event;
    m_damage = xcb_generate_id(c);
    xcb_damage_create(c, m_damage, drawable, XCB_DAMAGE_REPORT_LEVEL_BOUNDING_BOX);
}

DamageMonitor::~DamageMonitor() {
    if (m_damage != XCB_NONE) {
        // Already gone with its window when that was destroyed; the error
        // that follows is ignored.
        xcb_damage_destroy(m_connection.get(), m_damage);
        m_connection.flush();
    }
}

QRect DamageMonitor::damagedArea(const xcb_generic_event_t& event) const {
    // The top bit of response_type only marks events sent by another client, so it is masked off.
    if (m_damage == XCB_NONE || (event.response_type & 0x7f) != m_firstEvent + XCB_DAMAGE_NOTIFY) {
        return {};
    }
    const auto& notify = reinterpret_cast<const xcb_damage_notify_event_t&>(event);
    if (notify.damage != m_damage) {
        return {};
    }
    return QRect(notify.area.x, notify.area.y, notify.area.width, notify.area.height);
}

void DamageMonitor::subtract() {
    if (m_damage != XCB_NONE) {
        // At the bounding-box level the server reports only when the box grows, so drawing inside
        // an area already reported stays silent until this empties it.
        xcb_damage_subtract(m_connection.get(), m_damage, XCB_NONE, XCB_NONE);
    }
}

} // namespace quillet::x11
