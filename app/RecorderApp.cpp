#include "RecorderApp.h"

#include "Recorder.h"
#include "base/Task.h"
#include "capture/DesktopPlatform.h"
#include "presentation/PresentationSession.h"
#include "screenshots/ScreenshotService.h"
#include "ui/CaptureStatusController.h"
#include "ui/RecordingNotch.h"

namespace quillet {

RecorderApp::RecorderApp(DesktopPlatform& platform, QStringList arguments, QObject* parent)
    : QObject(parent)
    , m_platform(platform)
    , m_arguments(std::move(arguments)) {
    connect(&m_signals, &TerminationSignals::received, this, &RecorderApp::endSession);
}

RecorderApp::~RecorderApp() {
    m_controls.reset();
    m_screenshots.reset();
    m_recorder.reset();
}

void RecorderApp::applicationDidFinishLaunching() {
    m_recorder = std::make_unique<Recorder>(m_platform.capture());
    m_recorder->presenter().setDesktopShell(&m_platform.shell());
    m_recorder->setIndicatorFactory(RecordingNotch::factory(m_platform.shell()));
    m_recorder->setDesktopShell(&m_platform.shell());
    m_screenshots =
        std::make_unique<ScreenshotService>(m_platform.screenshotTool(), m_platform.shell());
    m_controls =
        std::make_unique<CaptureStatusController>(*m_recorder, *m_screenshots, m_platform.shell());

    const LaunchPlan plan = planLaunch(m_arguments);
    for (SelfCheck check : plan.selfChecks) {
        startSelfCheck(check);
    }
    if (!plan.showPanel) {
        return;
    }
    m_controls->show();
}

bool RecorderApp::applicationShouldHandleReopen() {
    if (m_controls) {
        m_controls->show();
    }
    return false;
}

void RecorderApp::applicationWillTerminate() {
    if (m_controls) {
        m_controls->close();
    }
}

void RecorderApp::endSession() {
    if (m_ending || !m_recorder) {
        QCoreApplication::quit();
        return;
    }
    m_ending = true;
    [](RecorderApp* app) -> Task<void> {
        co_await app->m_recorder->stopForExit();
        QCoreApplication::quit();
    }(this)
                                .start(this);
}

void RecorderApp::startSelfCheck(SelfCheck) {
    // The scripted self-checks are not part of this build; a self-check launch
    // still behaves as one: no panel, and a finished recording is kept in its
    // working folder without a save dialog.
    m_recorder->setSelfCheckMode(true);
}

} // namespace quillet
