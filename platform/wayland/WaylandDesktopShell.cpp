#include "WaylandDesktopShell.h"

#include "CursorPlaceWatcher.h"

#include <QStringList>
#include <QWindow>

namespace quillet::wayland {

namespace {
// Gives callers of watchPresses() a real object that reports itself inactive, rather than null.
class NoPresses final : public PressMonitor {
public:
    bool active() const override { return false; }
};
} // namespace

void WaylandDesktopShell::setClickThrough(QWindow& window, bool clickThrough) {
    window.setFlag(Qt::WindowTransparentForInput, clickThrough);
}

std::optional<QColor> WaylandDesktopShell::trayForegroundColor() {
    // The variable is a colon-separated list: "ubuntu:GNOME" splits into two names and the second
    // matches.
    const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':');
    if (desktops.contains(QStringLiteral("GNOME"), Qt::CaseInsensitive)) {
        return QColor(Qt::white);
    }
    return std::nullopt;
}

std::unique_ptr<InputWatcher> WaylandDesktopShell::watchInput() {
    auto watcher = std::make_unique<CursorPlaceWatcher>(m_cursor);
    if (!watcher->active()) {
        return nullptr;
    }
    return watcher;
}

std::unique_ptr<PressMonitor> WaylandDesktopShell::watchPresses() {
    return std::make_unique<NoPresses>();
}

void WaylandDesktopShell::takeKeyboard(QWindow& window) {
    // Only the compositor hands out the keyboard; asking is all a client can.
    window.requestActivate();
}

} // namespace quillet::wayland
