#include "DamageMonitor.h"

#include <algorithm>
#include <vector>

namespace quillet::x11 {

DamageMonitor::DamageMonitor(X11Connection& connection, xcb_drawable_t drawable)
    : m_connection(connection) {
    xcb_connection_t* c = connection.get();
    if (!connection.hasExtension(&xcb_damage_id)) {
        return;
    }
    XcbReply<xcb_damage_query_version_reply_t> version(
        xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
    if (!version) {
        return;
    }
    m_firstEvent = xcb_get_extension_data(c, &xcb_damage_id)->first_event;
    m_damage = xcb_generate_id(c);
    xcb_damage_create(c, m_damage, drawable, XCB_DAMAGE_REPORT_LEVEL_BOUNDING_BOX);
    if (connection.hasExtension(&xcb_xfixes_id)) {
        XcbReply<xcb_xfixes_query_version_reply_t> fixes(
            xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
        if (fixes && fixes->major_version >= 2) {
            m_parts = xcb_generate_id(c);
            xcb_xfixes_create_region(c, m_parts, 0, nullptr);
        }
    }
}

DamageMonitor::~DamageMonitor() {
    if (m_parts != XCB_NONE) {
        xcb_xfixes_destroy_region(m_connection.get(), m_parts);
    }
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

std::optional<QRegion> DamageMonitor::take() {
    if (m_damage == XCB_NONE || m_parts == XCB_NONE) {
        subtract();
        return std::nullopt;
    }
    xcb_connection_t* c = m_connection.get();
    xcb_damage_subtract(c, m_damage, XCB_NONE, m_parts);
    XcbReply<xcb_xfixes_fetch_region_reply_t> reply(
        xcb_xfixes_fetch_region_reply(c, xcb_xfixes_fetch_region(c, m_parts), nullptr));
    if (!reply) {
        return std::nullopt;
    }
    const xcb_rectangle_t* rects = xcb_xfixes_fetch_region_rectangles(reply.get());
    const int count = xcb_xfixes_fetch_region_rectangles_length(reply.get());
    // XFixes hands out a region's rectangles banded, as QRegion keeps them.
    std::vector<QRect> parts;
    parts.reserve(static_cast<size_t>(std::max(0, count)));
    for (int i = 0; i < count; ++i) {
        parts.emplace_back(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
    }
    QRegion region;
    region.setRects(parts.data(), static_cast<int>(parts.size()));
    return region;
}

} // namespace quillet::x11
