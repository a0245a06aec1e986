#pragma once

#include "InputWatcher.h"
#include "KeyWatcher.h"

#include <QColor>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <memory>
#include <optional>

class QWindow;

namespace quillet {

// Reports left and right presses anywhere on the desktop, in other
// applications' windows as well as ours, without taking them from anyone.
// Lives on the main thread; `pressed` is emitted there.
class PressMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // False when the desktop offers no way to watch presses.
    virtual bool active() const = 0;

signals:
    void pressed(QPoint globalPosition);
};

// The few window-manager conventions Qt has no portable call for. Every call
// is made on the main thread, for windows of this process; where the desktop
// has no such thing the call does nothing and the query answers "unknown".
class DesktopShell {
public:
    virtual ~DesktopShell() = default;

    // A compositing manager runs: translucent windows blend with what is
    // below them.
    virtual bool compositingManagerRunning() = 0;
    // Shows the window on every virtual desktop and keeps it out of the
    // taskbar, the pager and window cycling. Call after the window is shown.
    virtual void keepOnAllDesktops(QWindow& window) = 0;
    // While on, presses, moves and wheel turns over the window reach the
    // windows below it instead. The window must be shown.
    virtual void setClickThrough(QWindow& window, bool clickThrough) = 0;
    // Leaves `area` (global coordinates) out of the shown window: nothing of
    // it shows there and presses there reach what is below it, as if that
    // were stacked above it. An empty area gives the window back whole. Where
    // a client cannot know where its windows are (Wayland), nothing.
    virtual void leaveOut(QWindow& window, const QRegion& area) = 0;
    // Gives the keyboard to the shown window without asking the window
    // manager, so the application is not activated and nothing is raised,
    // and remembers which window had it.
    virtual void takeKeyboard(QWindow& window) = 0;
    // While the window still has the keyboard, gives it back to the window
    // that had it before takeKeyboard (when that one is still on screen).
    virtual void returnKeyboard(QWindow& window) = 0;
    // The foreground colour the tray asks its icons to use, when it says one.
    virtual std::optional<QColor> trayForegroundColor() = 0;
    // The average colour of the screen just around `rect` (the tray behind
    // the icon).
    virtual std::optional<QColor> colorAround(const QRect& rect) = 0;
    // A new watcher of presses anywhere; it stops when destroyed.
    virtual std::unique_ptr<PressMonitor> watchPresses() = 0;
    // A new listener to the keys pressed anywhere on the desktop, in other
    // applications as well as ours; it stops when destroyed. None when the
    // desktop has no system-wide key source (Wayland) or it cannot be
    // reached now.
    virtual std::unique_ptr<KeyWatcher> watchKeys() = 0;
    // A new listener to the pointer's buttons and the keys anywhere on the
    // desktop, for a recording's clicks and keys; it stops when destroyed.
    // None where the desktop gives no application the input of others
    // (Wayland) or it cannot be reached now.
    virtual std::unique_ptr<InputWatcher> watchInput() = 0;
};

} // namespace quillet
