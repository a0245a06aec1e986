#pragma once

#include "WaylandCapturePlatform.h"
#include "capture/DesktopPlatform.h"
#include "platform/wayland/PortalGlobalShortcuts.h"
#include "platform/wayland/PortalScreenshotTool.h"
#include "platform/wayland/WaylandDesktopShell.h"

namespace quillet {

// A Wayland session: the desktop portal's chooser and PipeWire streams, the
// Wayland shell and the portal's screenshots. Main thread.
class WaylandPlatform final : public DesktopPlatform {
public:
    explicit WaylandPlatform(QDBusConnection bus = QDBusConnection::sessionBus());
    ~WaylandPlatform() override;

    QString name() const override { return QStringLiteral("wayland"); }
    std::optional<QString> unavailableReason() const override { return std::nullopt; }
    CapturePlatform& capture() override { return m_capture; }
    DesktopShell& shell() override { return m_shell; }
    ScreenshotTool& screenshotTool() override { return m_screenshots; }
    GlobalShortcuts& shortcuts() override { return m_shortcuts; }

private:
    wayland::WaylandDesktopShell m_shell;
    WaylandCapturePlatform m_capture;
    wayland::PortalScreenshotTool m_screenshots;
    wayland::PortalGlobalShortcuts m_shortcuts;
};

} // namespace quillet
