#pragma once

#include "LinuxCapturePlatform.h"
#include "capture/DesktopPlatform.h"
#include "capture/InertGlobalShortcuts.h"

#include <QObject>
#include <vector>

namespace quillet {

// A desktop Quillet cannot record: every capture and every screenshot fails
// with the reason, in the system's own words, so the interface shows it where
// it shows any other failure. Devices and movie files still work, so the
// panel's lists and settings behave as usual. Main thread.
class UnavailablePlatform final : public DesktopPlatform {
public:
    explicit UnavailablePlatform(QString reason);
    ~UnavailablePlatform() override;

    QString name() const override { return QStringLiteral("none"); }
    std::optional<QString> unavailableReason() const override { return m_reason; }
    CapturePlatform& capture() override;
    DesktopShell& shell() override;
    ScreenshotTool& screenshotTool() override;
    GlobalShortcuts& shortcuts() override { return m_shortcuts; }

private:
    class Picker;
    class Capture;
    class Shell;
    class Screenshots;

    QString m_reason;
    std::unique_ptr<Picker> m_picker;
    std::unique_ptr<Capture> m_capture;
    std::unique_ptr<Shell> m_shell;
    std::unique_ptr<Screenshots> m_screenshots;
    InertGlobalShortcuts m_shortcuts;
};

} // namespace quillet
