#include "RecorderApp.h"

#include "base/Task.h"
#include "capture/DesktopPlatform.h"
#include "presentation/PresentationSession.h"
#include "recorder/Recorder.h"
#include "screenshots/ScreenshotService.h"
#include "ui/CaptureMenuState.h"
#include "ui/CaptureNotifier.h"
#include "ui/CapturePanel.h"
#include "ui/CaptureStatusController.h"
#include "ui/CountdownSetting.h"
#include "ui/CountdownWindow.h"
#include "ui/FinishWindow.h"
#include "ui/RecordingNotch.h"
#include "ui/ShortcutSettings.h"
#include "ui/TrayIcon.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <cstdio>

namespace quillet {

RecorderApp::RecorderApp(DesktopPlatform& platform, QStringList arguments, QObject* parent)
    : QObject(parent)
    , m_platform(platform)
    , m_arguments(std::move(arguments)) {
    connect(&m_signals, &TerminationSignals::received, this, &RecorderApp::endSession);
}

RecorderApp::~RecorderApp() {
    m_shortcuts.reset();
    m_notifier.reset();
    m_controls.reset();
    m_screenshots.reset();
    m_recorder.reset();
}

void RecorderApp::applicationDidFinishLaunching() {
    m_recorder = std::make_unique<Recorder>(m_platform.capture());
    m_recorder->presenter().setDesktopShell(&m_platform.shell());
    m_recorder->presenter().setDrawingLayer(m_platform.drawingLayer());
    m_recorder->setIndicatorFactory(RecordingNotch::factory(m_platform.shell()));
    m_recorder->setDesktopShell(&m_platform.shell());
    m_recorder->setFinishPrompt(FinishWindow::prompt());
    m_recorder->setCountdownFactory([this](QRect over) -> std::unique_ptr<RecordingCountdown> {
        const int seconds = CountdownSetting::stored();
        if (seconds <= 0) {
            return nullptr;
        }
        return std::make_unique<CountdownWindow>(m_platform.shell(), over, seconds);
    });
    m_screenshots =
        std::make_unique<ScreenshotService>(m_platform.screenshotTool(), m_platform.shell());
    m_controls =
        std::make_unique<CaptureStatusController>(*m_recorder, *m_screenshots, m_platform.shell());
    // The tray icon is ours but no window Qt lists: the overlay leaves it out
    // as it does our windows.
    m_recorder->presenter().setControlAreas([this]() -> std::vector<QRect> {
        if (m_controls && m_controls->trayIcon() && !m_controls->trayIcon()->geometry().isEmpty()) {
            return {m_controls->trayIcon()->geometry()};
        }
        return {};
    });
    keepPanelOverTheBubble();
    m_notifier = std::make_unique<CaptureNotifier>(
        *m_recorder, *m_screenshots, m_platform.capture(),
        [this] { return m_controls && m_controls->panel() && m_controls->panel()->isVisible(); });

    startShortcuts();

    const LaunchPlan plan = planLaunch(m_arguments);
    for (SelfCheck check : plan.selfChecks) {
        startSelfCheck(check);
    }
    // A command started this launch: it runs instead of the panel opening.
    if (plan.command && *plan.command != LaunchCommand::show) {
        const InstanceAnswer answer = perform(*plan.command);
        if (!answer.accepted) {
            std::fprintf(stderr, "quillet: %s\n", qPrintable(answer.message));
        }
        return;
    }
    if (!plan.showPanel && !plan.command) {
        return;
    }
    m_controls->show();
}

InstanceAnswer RecorderApp::handleCommand(const QString& name) {
    const std::optional<LaunchCommand> command = commandNamed(name);
    if (!command) {
        return {false, QCoreApplication::translate("RecorderApp",
                                                   "This Quillet does not know the command \"%1\".")
                           .arg(name)};
    }
    return perform(*command);
}

InstanceAnswer RecorderApp::perform(LaunchCommand command) {
    if (!m_controls) {
        return {false, QCoreApplication::translate("RecorderApp", "Quillet is not ready.")};
    }
    const CaptureActivity activity{m_recorder->busy(),         m_recorder->recording(),
                                   m_recorder->elapsed(),      m_recorder->status(),
                                   m_screenshots->capturing(), m_recorder->paused()};
    if (const std::optional<QString> refusal = commandRefusal(command, activity)) {
        return {false, *refusal};
    }
    // As a person would: the tab, then the source or the mode, then the
    // button; the panel shows the same choices when it opens next.
    auto record = [this](bool display, bool area = false) {
        m_controls->menuState()->setTab(0);
        m_recorder->setCaptureDisplay(display);
        m_recorder->setCaptureArea(area);
        m_recorder->startTask();
    };
    auto screenshot = [this](ScreenshotMode mode) {
        m_controls->menuState()->setTab(1);
        m_screenshots->setMode(mode);
        m_screenshots->capture();
    };
    switch (command) {
    case LaunchCommand::show:
        applicationShouldHandleReopen();
        break;
    case LaunchCommand::recordDisplay:
        record(true);
        break;
    case LaunchCommand::recordWindow:
        record(false);
        break;
    case LaunchCommand::toggleRecord:
        if (activity.recording) {
            m_recorder->stopTask();
        } else {
            record(true);
        }
        break;
    case LaunchCommand::stop:
        m_recorder->stopTask();
        break;
    case LaunchCommand::recordArea:
        record(true, true);
        break;
    case LaunchCommand::pause:
        m_recorder->pauseTask();
        break;
    case LaunchCommand::resume:
        m_recorder->resumeTask();
        break;
    case LaunchCommand::togglePause:
        m_recorder->togglePauseTask();
        break;
    case LaunchCommand::screenshotArea:
        screenshot(ScreenshotMode::area);
        break;
    case LaunchCommand::screenshotWindow:
        screenshot(ScreenshotMode::window);
        break;
    case LaunchCommand::screenshotScreen:
        screenshot(ScreenshotMode::screen);
        break;
    }
    return {};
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
    // Covers a second signal during the stop, and one that arrives before the recorder is made.
    if (m_ending || !m_recorder) {
        QCoreApplication::quit();
        return;
    }
    m_ending = true;
    // The recorder app is passed as a parameter because the coroutine keeps its parameters, while
    // captures would die with the temporary lambda at the first suspension.
    [](RecorderApp* app) -> Task<void> {
        co_await app->m_recorder->stopForExit();
        QCoreApplication::quit();
    }(this)
                                .start(this);
}

void RecorderApp::keepPanelOverTheBubble() {
    // The bubble places itself clear of the shown panel and of the row the
    // tray sits in, and moves off them when the panel opens or grows over it.
    m_recorder->setBubbleObstacles([this] {
        std::vector<QRect> avoid;
        if (CapturePanel* panel = m_controls ? m_controls->panel() : nullptr;
            panel && panel->isVisible()) {
            avoid.push_back(panel->frameGeometry());
        }
        if (TrayIcon* tray = m_controls ? m_controls->trayIcon() : nullptr) {
            const QRect icon = tray->geometry();
            if (QScreen* screen =
                    icon.isEmpty() ? nullptr : QGuiApplication::screenAt(icon.center())) {
                const QRect edge = screen->geometry();
                avoid.push_back(QRect(edge.x(), icon.y(), edge.width(), icon.height()));
            }
        }
        return avoid;
    });
    CapturePanel* panel = m_controls->panel();
    if (!panel) {
        return;
    }
    const auto moved = [this] {
        if (m_recorder) {
            m_recorder->moveBubbleOffObstacles();
        }
    };
    connect(panel, &QWindow::visibleChanged, this, moved);
    connect(panel, &QWindow::xChanged, this, moved);
    connect(panel, &QWindow::yChanged, this, moved);
    connect(panel, &QWindow::widthChanged, this, moved);
    connect(panel, &QWindow::heightChanged, this, moved);
    // Whenever both are up the panel stays above the bubble, so every one of
    // its controls takes its click.
    connect(m_recorder.get(), &Recorder::cameraBubbleRaised, this, [this] {
        if (CapturePanel* shown = m_controls ? m_controls->panel() : nullptr;
            shown && shown->isVisible()) {
            shown->raise();
        }
    });
}

void RecorderApp::startShortcuts() {
    m_shortcuts = std::make_unique<ShortcutSettings>(m_platform.shortcuts());
    if (CapturePanel* panel = m_controls->panel()) {
        panel->setShortcuts(m_shortcuts.get());
    }
    // A key does what its command does, refused as the command would be: a
    // refusal is told where a command's would be, for want of a console.
    connect(m_shortcuts.get(), &ShortcutSettings::triggered, this, [this](ShortcutAction action) {
        const LaunchCommand command =
            action == ShortcutAction::toggleRecord  ? LaunchCommand::toggleRecord
            : action == ShortcutAction::togglePause ? LaunchCommand::togglePause
                                                    : LaunchCommand::screenshotArea;
        const InstanceAnswer answer = perform(command);
        if (!answer.accepted) {
            std::fprintf(stderr, "quillet: %s\n", qPrintable(answer.message));
        }
    });
}

void RecorderApp::startSelfCheck(SelfCheck) {
    // The scripted self-checks are not part of this build; a self-check launch
    // still behaves as one: no panel, and a finished recording is kept in its
    // working folder without a save dialog.
    m_recorder->setSelfCheckMode(true);
}

} // namespace quillet
