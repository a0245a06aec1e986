#pragma once

#include "DesktopShell.h"

namespace quillet {

// A desktop shell that can do none of it: every call does nothing and every
// query answers "unknown". For a desktop without a shell of its own, and a
// base for stand-ins that need one call or two.
class InertDesktopShell : public DesktopShell {
public:
    bool compositingManagerRunning() override { return false; }
    void keepOnAllDesktops(QWindow&) override {}
    void setClickThrough(QWindow&, bool) override {}
    void leaveOut(QWindow&, const QRegion&) override {}
    void takeKeyboard(QWindow&) override {}
    void returnKeyboard(QWindow&) override {}
    std::optional<QColor> trayForegroundColor() override { return std::nullopt; }
    std::optional<QColor> colorAround(const QRect&) override { return std::nullopt; }
    std::unique_ptr<PressMonitor> watchPresses() override { return nullptr; }
    std::unique_ptr<KeyWatcher> watchKeys() override { return nullptr; }
    std::unique_ptr<InputWatcher> watchInput() override { return nullptr; }
};

} // namespace quillet
