#pragma once

#include "X11Connection.h"
#include "capture/DesktopShell.h"

#include <memory>

namespace quillet::x11 {

// The desktop shell of an X11 session: EWMH hints for the window manager,
// XShape input and bounding regions, the compositing manager's and the tray's
// selections.
// Window changes go over Qt's own connection, in order with Qt's requests for
// the same windows; queries use a connection of their own. Main thread only.
class X11DesktopShell final : public DesktopShell {
public:
    X11DesktopShell();
    ~X11DesktopShell() override;

    bool compositingManagerRunning() override;
    void keepOnAllDesktops(QWindow& window) override;
    void setClickThrough(QWindow& window, bool clickThrough) override;
    void leaveOut(QWindow& window, const QRegion& area) override;
    void takeKeyboard(QWindow& window) override;
    void returnKeyboard(QWindow& window) override;
    std::optional<QColor> trayForegroundColor() override;
    std::optional<QColor> colorAround(const QRect& rect) override;
    std::unique_ptr<PressMonitor> watchPresses() override;
    std::unique_ptr<KeyWatcher> watchKeys() override;
    std::unique_ptr<InputWatcher> watchInput() override;

private:
    // The query connection, reopened after the server dropped it; null when
    // no X server answers.
    X11Connection* queries();

    std::unique_ptr<X11Connection> m_queries;
    // Who had the keyboard before takeKeyboard; none for nobody.
    uint32_t m_previousFocus = 0;
};

} // namespace quillet::x11
