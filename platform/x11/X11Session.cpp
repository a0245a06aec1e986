#include "X11Session.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstring>

namespace quillet::x11 {

namespace {

// Xwayland servers that announce themselves do so through an extension of this name. No reply
// counts as no.
bool isXwayland(X11Connection& c) {
    const char* name = "XWAYLAND";
    XcbReply<xcb_query_extension_reply_t> reply(xcb_query_extension_reply(
        c.get(), xcb_query_extension(c.get(), static_cast<uint16_t>(std::strlen(name)), name),
        nullptr));
    return reply && reply->present;
}

bool waylandSession() {
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
}

} // namespace

std::optional<QString> x11CaptureUnavailable(X11Connection* connection) {
    const QString needsX11 = QCoreApplication::translate(
        "X11Session",
        "Recording needs an X11 session. Log in with an X11 (Xorg) session to record the screen.");
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return needsX11;
    }
    if (!connection || connection->hasError()) {
        return waylandSession() ? needsX11
                                : QCoreApplication::translate("X11Session",
                                                              "Could not connect to the X server.");
    }
    if (waylandSession() && isXwayland(*connection)) {
        return needsX11;
    }
    return std::nullopt;
}

} // namespace quillet::x11
