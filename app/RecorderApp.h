#pragma once

#include "LaunchPlan.h"
#include "SingleInstance.h"
#include "TerminationSignals.h"

#include <QObject>
#include <QStringList>
#include <memory>

namespace quillet {

class DesktopPlatform;
class CaptureNotifier;
class CaptureStatusController;
class Recorder;
class ScreenshotService;
class ShortcutSettings;

// The application's delegate: builds the recorder, the screenshot service,
// the tray controller and the notifier once launching has finished, and
// answers reopening, commands from later launches and termination.
class RecorderApp : public QObject {
    Q_OBJECT
public:
    RecorderApp(DesktopPlatform& platform, QStringList arguments, QObject* parent = nullptr);
    ~RecorderApp() override;

    void applicationDidFinishLaunching();
    // Shows the panel again; the answer is always false (nothing else to do).
    bool applicationShouldHandleReopen();
    void applicationWillTerminate();

    // A command from a later launch, by its name between instances.
    InstanceAnswer handleCommand(const QString& name);
    // Does what the panel's button for the command does, with its guard:
    // refused, with the reason, where the button could not be pressed now.
    InstanceAnswer perform(LaunchCommand command);

    Recorder* recorder() const { return m_recorder.get(); }
    ScreenshotService* screenshots() const { return m_screenshots.get(); }
    ShortcutSettings* shortcuts() const { return m_shortcuts.get(); }

private:
    void startSelfCheck(SelfCheck check);
    // Holds the keyboard shortcuts and lets each do its command.
    void startShortcuts();
    // The panel and the camera bubble share the corner under a bottom tray:
    // the bubble keeps clear of the panel and the panel stays above it.
    void keepPanelOverTheBubble();
    // SIGTERM, SIGINT, SIGHUP: a recording is stopped and kept, then the
    // application quits; a second signal quits at once.
    void endSession();

    DesktopPlatform& m_platform;
    QStringList m_arguments;
    // Held for the life of the process; the notifier and the controller go
    // first.
    std::unique_ptr<Recorder> m_recorder;
    std::unique_ptr<ScreenshotService> m_screenshots;
    std::unique_ptr<CaptureStatusController> m_controls;
    TerminationSignals m_signals;
    bool m_ending = false;
    std::unique_ptr<CaptureNotifier> m_notifier;
    std::unique_ptr<ShortcutSettings> m_shortcuts;
};

} // namespace quillet
