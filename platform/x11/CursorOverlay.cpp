/*
 * Keeps a copy of the X cursor's image and position and draws it into captured pixels.
 * handleEvent() only marks the image as stale; refresh() fetches it again when needed, along with
 * the pointer's position, and raises the version when something changed. bounds() and blend() work
 * from that stored state and ask the server nothing. Without a usable XFixes extension the overlay
 * stays unavailable and draws nothing.
 */
#include "CursorOverlay.h"

#include <algorithm>
#include <xcb/xfixes.h>

namespace quillet::x11 {

CursorOverlay::CursorOverlay(X11Connection& connection)
    : m_connection(connection) {
    xcb_connection_t* c = connection.get();
    if (!connection.hasExtension(&xcb_xfixes_id)) {
        return;
    }
    // XFixes expects the client to state its version before it makes other requests.
    XcbReply<xcb_xfixes_query_version_reply_t> version(
        xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
    if (!version || version->major_version < 1) {
        return;
    }
    // The server assigns extension event numbers at run time, so the base has to be looked up.
    m_firstEvent = xcb_get_extension_data(c, &xcb_xfixes_id)->first_event;
    xcb_xfixes_select_cursor_input(c, connection.root(),
                                   XCB_XFIXES_CURSOR_NOTIFY_MASK_DISPLAY_CURSOR);
    m_available = true;
}

void CursorOverlay::handleEvent(const xcb_generic_event_t& event) {
    if (m_available && (event.response_type & 0x7f) == m_firstEvent + XCB_XFIXES_CURSOR_NOTIFY) {
        m_imageStale = true;
    }
}

bool CursorOverlay::refresh() {
    if (!m_available) {
        // Having no cursor to draw is not a failure; false is kept for a broken connection.
        return true;
    }
    xcb_connection_t* c = m_connection.get();
    auto pointerCookie = xcb_query_pointer(c, m_connection.root());
    xcb_xfixes_get_cursor_image_cookie_t imageCookie{};
    // Both requests go out before either reply is read, so a new image costs no second round trip.
    const bool fetchImage = m_imageStale;
    if (fetchImage) {
        imageCookie = xcb_xfixes_get_cursor_image(c);
    }
    XcbReply<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(c, pointerCookie, nullptr));
    if (fetchImage) {
        XcbReply<xcb_xfixes_get_cursor_image_reply_t> image(
            xcb_xfixes_get_cursor_image_reply(c, imageCookie, nullptr));
        // Without a reply the image stays stale, so the next refresh tries again and the old
        // picture is used until then.
        if (image) {
            const uint32_t* data = xcb_xfixes_get_cursor_image_cursor_image(image.get());
            int count = xcb_xfixes_get_cursor_image_cursor_image_length(image.get());
            // The data lies inside the reply, which is freed at the end of this block, hence the
            // copy.
            m_image.assign(data, data + count);
            m_width = image->width;
            m_height = image->height;
            m_hotspot = QPoint(image->xhot, image->yhot);
            m_imageStale = false;
            ++m_version;
        }
    }
    if (!pointer) {
        return !m_connection.hasError();
    }
    QPoint position(pointer->root_x, pointer->root_y);
    bool onScreen = pointer->same_screen != 0;
    if (position != m_position || onScreen != m_onScreen) {
        m_position = position;
        m_onScreen = onScreen;
        ++m_version;
    }
    return true;
}

QRect CursorOverlay::bounds() const {
    if (!m_available || !m_onScreen || m_image.empty()) {
        return {};
    }
    // The hotspot is the image's point under the pointer: with the pointer at 100,50 and a hotspot
    // of 4,4 the image begins at 96,46.
    return QRect(m_position - m_hotspot, QSize(m_width, m_height));
}

// `pixels` begins at the top left of imageRect, which is in root coordinates like bounds(). Only
// the overlap is touched, so a cursor partly outside is clipped.
void CursorOverlay::blend(uint8_t* pixels, int stride, const QRect& imageRect) const {
    const QRect cursor = bounds();
    const QRect area = cursor.intersected(imageRect);
    // Also refuses an image with fewer pixels than its stated size, which the loops would read
    // past.
    if (area.isEmpty() || int(m_image.size()) < m_width * m_height) {
        return;
    }
    for (int y = area.top(); y <= area.bottom(); ++y) {
        // The stride counts bytes, while the cursor's rows are counted in whole pixels.
        auto* row = reinterpret_cast<uint32_t*>(pixels + size_t(y - imageRect.y()) * stride);
        const uint32_t* source = m_image.data() + size_t(y - cursor.y()) * m_width;
        for (int x = area.left(); x <= area.right(); ++x) {
            const uint32_t s = source[x - cursor.x()];
            const uint32_t alpha = s >> 24;
            if (alpha == 0) {
                continue;
            }
            uint32_t& d = row[x - imageRect.x()];
            if (alpha == 255) {
                d = s;
                continue;
            }
            // Premultiplied "over", channel by channel.
            uint32_t out = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                uint32_t sc = (s >> shift) & 0xff;
                uint32_t dc = (d >> shift) & 0xff;
                // The source already carries its alpha, so only the destination is weighted; 127
                // rounds to nearest. With alpha 128, sc 64 and dc 200: 64 + (200 * 127 + 127) /
                // 255 = 64 + 100 = 164.
                uint32_t v = sc + (dc * (255 - alpha) + 127) / 255;
                // The limit keeps a sum above 255 from spilling into the next channel.
                out |= std::min<uint32_t>(v, 255) << shift;
            }
            d = out | 0xff000000u;
        }
    }
}

} // namespace quillet::x11
