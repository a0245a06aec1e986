#pragma once

#include "X11CapturePlatform.h"
#include "capture/DesktopPlatform.h"
#include "platform/x11/MaimScreenshotTool.h"
#include "platform/x11/X11DesktopShell.h"
#include "platform/x11/X11GlobalShortcuts.h"

namespace quillet {

// An X11 (Xorg) session: our picker and X server capture, the X11 shell and
// maim for screenshots. Main thread.
class X11Platform final : public DesktopPlatform {
public:
    X11Platform();
    ~X11Platform() override;

    QString name() const override { return QStringLiteral("x11"); }
    std::optional<QString> unavailableReason() const override { return std::nullopt; }
    CapturePlatform& capture() override { return m_capture; }
    DesktopShell& shell() override { return m_shell; }
    ScreenshotTool& screenshotTool() override { return m_screenshots; }
    GlobalShortcuts& shortcuts() override { return m_shortcuts; }

private:
    x11::X11DesktopShell m_shell;
    X11CapturePlatform m_capture;
    x11::MaimScreenshotTool m_screenshots;
    x11::X11GlobalShortcuts m_shortcuts;
};

} // namespace quillet
