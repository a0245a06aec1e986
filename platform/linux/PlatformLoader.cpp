#include "PlatformLoader.h"

#include "UnavailablePlatform.h"
#include "WaylandPlatform.h"
#include "X11Platform.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace quillet {

PlatformEnvironment PlatformEnvironment::current() {
    PlatformEnvironment e;
    // Trimmed and lowercased, so " X11 " forces X11 too; a value of spaces alone becomes empty and
    // forces nothing.
    e.forced = qEnvironmentVariable("QUILLET_PLATFORM").trimmed().toLower();
    e.sessionType = qEnvironmentVariable("XDG_SESSION_TYPE").trimmed().toLower();
    e.waylandDisplay = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    e.x11Display = !qEnvironmentVariableIsEmpty("DISPLAY");
    e.qtPlatform = QGuiApplication::platformName();
    return e;
}

PlatformChoice choosePlatform(const PlatformEnvironment& e) {
    using Kind = PlatformChoice::Kind;
    if (e.forced == QLatin1String("x11")) {
        return {Kind::x11, {}};
    }
    if (e.forced == QLatin1String("wayland")) {
        return {Kind::wayland, {}};
    }
    if (e.forced == QLatin1String("none")) {
        return {Kind::unavailable,
                QCoreApplication::translate(
                    "PlatformLoader",
                    "Recording is turned off for this session (QUILLET_PLATFORM=none).")};
    }
    if (!e.forced.isEmpty()) {
        return {Kind::unavailable,
                QCoreApplication::translate(
                    "PlatformLoader", "QUILLET_PLATFORM is “%1”; it can be x11, wayland or none.")
                    .arg(e.forced)};
    }
    if (e.sessionType == QLatin1String("wayland") || e.waylandDisplay ||
        e.qtPlatform == QLatin1String("wayland")) {
        return {Kind::wayland, {}};
    }
    if (e.x11Display && e.qtPlatform == QLatin1String("xcb")) {
        return {Kind::x11, {}};
    }
    return {Kind::unavailable,
            QCoreApplication::translate(
                "PlatformLoader",
                "There is no desktop session to record: no X11 or Wayland display "
                "was found.")};
}

std::unique_ptr<DesktopPlatform> loadPlatform(const PlatformChoice& choice) {
    switch (choice.kind) {
    case PlatformChoice::Kind::x11:
        return std::make_unique<X11Platform>();
    case PlatformChoice::Kind::wayland:
        return std::make_unique<WaylandPlatform>();
    case PlatformChoice::Kind::unavailable:
        break;
    }
    return std::make_unique<UnavailablePlatform>(choice.reason);
}

std::unique_ptr<DesktopPlatform> loadPlatform() {
    return loadPlatform(choosePlatform(PlatformEnvironment::current()));
}

} // namespace quillet
