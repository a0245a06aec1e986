#pragma once

#include "base/Task.h"

#include <QDBusConnection>
#include <QVariantList>
#include <QVariantMap>

namespace quillet::wayland {

// The desktop portal's service, object and the error domain of its failures.
inline constexpr const char* portalService = "org.freedesktop.portal.Desktop";
inline constexpr const char* portalPath = "/org/freedesktop/portal/desktop";

// What a portal request came to: 0 success, 1 the user cancelled, 2 another
// failure (the portal gives no words for it).
struct PortalResponse {
    uint32_t code = 2;
    QVariantMap results;
};

// Calls `method` of the portal's `interface` with `arguments` followed by an
// options dictionary (to which the request's handle_token is added), and
// resumes on the main thread with the request's Response. The signal is
// listened to before the call is made, so an early answer is not missed.
// Throws Error when the call itself fails (no portal, a refused call). Main
// thread.
Task<PortalResponse> requestPortal(QDBusConnection bus, QString interface, QString method,
                                   QVariantList arguments, QVariantMap options);

// A token for handle_token and session_handle_token, new for every call.
QString newPortalToken();

// An Error of the portal's domain.
Error portalError(const QString& description);

} // namespace quillet::wayland
