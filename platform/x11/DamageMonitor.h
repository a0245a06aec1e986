#pragma once

#include "X11Connection.h"

#include <QRect>
#include <QRegion>
#include <optional>
#include <xcb/damage.h>
#include <xcb/xfixes.h>

namespace quillet::x11 {

// The X DAMAGE object of one drawable: tells whether anything was drawn into
// it since the last subtract(). Without the extension every frame counts as
// changed.
class DamageMonitor {
public:
    DamageMonitor(X11Connection& connection, xcb_drawable_t drawable);
    ~DamageMonitor();
    DamageMonitor(const DamageMonitor&) = delete;
    DamageMonitor& operator=(const DamageMonitor&) = delete;

    bool available() const { return m_damage != XCB_NONE; }
    // The damaged area the event reports, in the drawable's coordinates, or
    // an empty rectangle when the event is not ours.
    QRect damagedArea(const xcb_generic_event_t& event) const;
    // Forgets what was damaged so far; later drawing is reported anew.
    void subtract();
    // The same, answering what was damaged (in the drawable's coordinates);
    // none when the server cannot say (no DAMAGE, no XFixes regions).
    std::optional<QRegion> take();

private:
    X11Connection& m_connection;
    xcb_damage_damage_t m_damage = XCB_NONE;
    uint8_t m_firstEvent = 0;
    // Receives the damage take() answers.
    xcb_xfixes_region_t m_parts = XCB_NONE;
};

} // namespace quillet::x11
