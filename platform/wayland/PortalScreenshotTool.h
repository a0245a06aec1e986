#pragma once

#include "ScreenCastPortal.h"
#include "capture/ScreenshotTool.h"

#include <QDBusConnection>
#include <QPointer>
#include <memory>

namespace quillet::wayland {

class AreaSelection;

// Screenshots on a Wayland session, through the desktop portal. The screen
// is org.freedesktop.portal.Screenshot without interaction; an area is our
// own selection over such a still (GNOME's interactive screenshot never
// answers a portal client reliably); a window is one picture of the window
// the user picks in the desktop's screen-sharing chooser. The portal's own
// file is read and removed. A picture is handed over while a window of ours
// has the keyboard focus (the selection, or the picture itself shown for a
// moment), since a Wayland compositor takes the clipboard only from such a
// client. Main thread.
class PortalScreenshotTool final : public ScreenshotTool {
public:
    explicit PortalScreenshotTool(QDBusConnection bus = QDBusConnection::sessionBus());
    ~PortalScreenshotTool() override;

    QString selectionPrompt() const override;
    Task<ScreenshotToolResult> take(ScreenshotMode mode, ScreenshotScreens screens) override;
    void cancel() override;

private:
    Task<ScreenshotToolResult> still(ScreenshotScreens screens);
    Task<ScreenshotToolResult> area();
    Task<ScreenshotToolResult> window();
    // Shows the picture until the service has copied it (see StillWindow).
    Task<ScreenshotToolResult> heldForClipboard(ScreenshotToolResult result);

    QDBusConnection m_bus;
    ScreenCastPortal m_screenCast;
    QPointer<AreaSelection> m_selection;
};

} // namespace quillet::wayland
