#include "WaylandDesktopShell.h"

#include <QWindow>

namespace quillet::wayland {

namespace {
class NoPresses final : public PressMonitor {
public:
    bool active() const override { return false; }
};
} // namespace

void WaylandDesktopShell::setClickThrough(QWindow& window, bool clickThrough) {
    window.setFlag(Qt::WindowTransparentForInput, clickThrough);
}

std::unique_ptr<PressMonitor> WaylandDesktopShell::watchPresses() {
    return std::make_unique<NoPresses>();
}

} // namespace quillet::wayland
