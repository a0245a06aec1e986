#pragma once

#include "capture/DesktopPlatform.h"

#include <QString>
#include <memory>

namespace quillet {

// What the choice of desktop platform depends on.
struct PlatformEnvironment {
    QString forced;              // QUILLET_PLATFORM: "x11", "wayland", "none" or empty
    QString sessionType;         // XDG_SESSION_TYPE
    bool waylandDisplay = false; // WAYLAND_DISPLAY is set
    bool x11Display = false;     // DISPLAY is set
    QString qtPlatform;          // the Qt platform plugin in use ("xcb", "wayland", …)

    // This process's environment; the Qt application must exist.
    static PlatformEnvironment current();
};

struct PlatformChoice {
    enum class Kind { x11, wayland, unavailable };
    Kind kind = Kind::unavailable;
    // unavailable: why, in the user's words.
    QString reason;

    bool operator==(const PlatformChoice&) const = default;
};

// The one decision of which desktop platform runs. QUILLET_PLATFORM forces
// it; otherwise a Wayland session is Wayland (even where Qt talks to its
// Xwayland server, which sees X clients only), an X11 display is X11, and
// anything else is unavailable.
PlatformChoice choosePlatform(const PlatformEnvironment& environment);

// The platform of that choice.
std::unique_ptr<DesktopPlatform> loadPlatform(const PlatformChoice& choice);
std::unique_ptr<DesktopPlatform> loadPlatform();

} // namespace quillet
