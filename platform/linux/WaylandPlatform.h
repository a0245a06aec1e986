#pragma once

#include "WaylandCapturePlatform.h"
#include "capture/DesktopPlatform.h"
#include "platform/wayland/PortalGlobalShortcuts.h"
#include "platform/wayland/PortalScreenshotTool.h"
#include "platform/wayland/WaylandDesktopShell.h"
#include "platform/wayland/XwaylandDrawingLayer.h"

namespace quillet {

// A Wayland session: the desktop portal's chooser and PipeWire streams, the
// Wayland shell and the portal's screenshots, and the drawing tools through
// Xwayland where the session has it (DISPLAY set). Main thread.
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
    DrawingLayer* drawingLayer() override { return &m_drawingLayer; }

    // Which program the drawing layer runs: QUILLET_DRAWING_LAYER_PROGRAM
    // when set (tests, whose process is no Quillet), else this one.
    static QString drawingLayerProgram();

private:
    wayland::WaylandDesktopShell m_shell;
    wayland::XwaylandDrawingLayer m_drawingLayer;
    WaylandCapturePlatform m_capture;
    wayland::PortalScreenshotTool m_screenshots;
    wayland::PortalGlobalShortcuts m_shortcuts;
};

} // namespace quillet
