#pragma once

#include "X11Connection.h"

#include <QRect>
#include <QString>
#include <vector>

namespace quillet::x11 {

// A lit RandR CRTC: where a monitor shows part of the root window.
struct X11Display {
    uint32_t crtc = 0;
    QString name;   // the first output driven by the CRTC, e.g. "HDMI-1"
    QRect geometry; // device pixels in root coordinates
};

// Every lit CRTC, in the server's order. A server without RandR (or without
// any lit CRTC) is one display covering the root window, id 0, named "screen".
std::vector<X11Display> listDisplays(X11Connection& connection);

} // namespace quillet::x11
