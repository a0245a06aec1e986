#pragma once

#include "RecordedCursor.h"
#include "capture/DesktopShell.h"

#include <memory>

namespace quillet::wayland {

// The shell of a Wayland session. A Wayland compositor always composites.
// Clients can neither pin a window to every workspace nor read the screen's
// pixels around a point, and presses and keys in other applications are never
// seen: those calls do nothing, the presses monitor is inactive, there is
// no key watch, and the input watch follows only the pointer's place. The keyboard goes where the
// compositor lets it. The tray's colour is known only where the desktop is: GNOME's top bar is
// always dark. Click-through is Qt's input-transparent window, which its wayland plugin turns into
// an empty input region. Main thread.
class WaylandDesktopShell final : public DesktopShell {
public:
    bool compositingManagerRunning() override { return true; }
    void keepOnAllDesktops(QWindow&) override {}
    void setClickThrough(QWindow& window, bool clickThrough) override;
    // Other windows' places are the compositor's own: nothing to leave out.
    void leaveOut(QWindow&, const QRegion&) override {}
    void takeKeyboard(QWindow& window) override;
    void returnKeyboard(QWindow&) override {}
    std::unique_ptr<KeyWatcher> watchKeys() override { return nullptr; }
    // No application hears the input meant for others here: only where the
    // pointer is, from the recorded stream's cursor (none before one is).
    std::unique_ptr<InputWatcher> watchInput() override;
    void followCursor(std::shared_ptr<const RecordedCursor> cursor) {
        m_cursor = std::move(cursor);
    }
    std::optional<QColor> trayForegroundColor() override;
    std::optional<QColor> colorAround(const QRect&) override { return std::nullopt; }
    std::unique_ptr<PressMonitor> watchPresses() override;

private:
    std::shared_ptr<const RecordedCursor> m_cursor;
};

} // namespace quillet::wayland
