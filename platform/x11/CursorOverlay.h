#pragma once

#include "X11Connection.h"

#include <QPoint>
#include <QRect>
#include <cstdint>
#include <vector>

namespace quillet::x11 {

// The pointer as the user sees it, for blending into captured frames: the
// XFixes cursor image, fetched again only when the server says it changed,
// and the pointer position, read once per frame.
class CursorOverlay {
public:
    explicit CursorOverlay(X11Connection& connection);

    bool available() const { return m_available; }
    // Notes a cursor-change event; other events are ignored.
    void handleEvent(const xcb_generic_event_t& event);
    // Reads the position (and the image after a change). Returns false when
    // the connection failed.
    bool refresh();
    // Where the cursor image lies, in root coordinates; empty when the
    // pointer is on another screen or the cursor is unknown.
    QRect bounds() const;
    // Changes whenever the image or its place changes.
    uint64_t version() const { return m_version; }
    // Blends the cursor over BGRX pixels showing `imageRect` of the root.
    void blend(uint8_t* pixels, int stride, const QRect& imageRect) const;

private:
    X11Connection& m_connection;
    bool m_available = false;
    uint8_t m_firstEvent = 0;
    bool m_imageStale = true;
    std::vector<uint32_t> m_image; // premultiplied ARGB
    QPoint m_hotspot;
    int m_width = 0;
    int m_height = 0;
    QPoint m_position;
    bool m_onScreen = false;
    uint64_t m_version = 0;
};

} // namespace quillet::x11
