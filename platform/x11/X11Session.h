#pragma once

#include "X11Connection.h"

#include <QString>
#include <optional>

namespace quillet::x11 {

// Why the screen cannot be recorded through X11 in this session, or none when
// it can. A Wayland session's X server (Xwayland) sees only X clients, so
// grabbing it would record black frames. `connection` may be null when no X
// server answered.
std::optional<QString> x11CaptureUnavailable(X11Connection* connection);

} // namespace quillet::x11
