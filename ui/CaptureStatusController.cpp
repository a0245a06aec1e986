#include "CaptureStatusController.h"

#include "CaptureMenuState.h"
#include "CapturePanel.h"
#include "PanelPlacement.h"
#include "TrayIcon.h"
#include "capture/DesktopShell.h"
#include "recorder/Recorder.h"
#include "screenshots/ScreenshotService.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWindow>

namespace quillet {

PanelHost CaptureStatusController::detectHost() {
    return QSystemTrayIcon::isSystemTrayAvailable() ? PanelHost::tray : PanelHost::window;
}

CaptureStatusController::CaptureStatusController(Recorder& recorder, ScreenshotService& screenshots,
                                                 DesktopShell& shell, PanelHost host,
                                                 QObject* parent)
    : QObject(parent)
    , m_host(host)
    , m_recorder(&recorder)
    , m_menuState(std::make_unique<CaptureMenuState>())
    , m_panel(std::make_unique<CapturePanel>(
          recorder, screenshots, *m_menuState, shell,
          host == PanelHost::tray ? CapturePanel::Style::floating : CapturePanel::Style::window)) {
    if (m_host == PanelHost::tray) {
        m_tray = std::make_unique<TrayIcon>(shell);
        connect(m_tray.get(), &TrayIcon::clicked, this, &CaptureStatusController::toggle);
        // A panel asked for before the tray said where the icon is opens now,
        // straight at its place.
        connect(m_tray.get(), &TrayIcon::placedChanged, this, [this] {
            if (std::exchange(m_showWhenPlaced, false)) {
                show();
            } else {
                screensChanged();
            }
        });
        m_panel->setPlacement([this](QSize size) { return placement(size); });
    }

    m_subscription << connect(&recorder, &Recorder::recordingChanged, this,
                              &CaptureStatusController::updateTray);
    m_subscription << connect(&recorder, &Recorder::elapsedChanged, this,
                              &CaptureStatusController::updateTray);
    m_subscription << connect(&recorder, &Recorder::pausedChanged, this,
                              &CaptureStatusController::updateTray);
    // A recording or a screenshot that begins takes the panel away, as the
    // picker and the screenshot tool need the screen.
    // When one of them ends in a failure (or a kept recording) the panel
    // comes back, as it is the only place that says what happened.
    m_subscription << connect(&recorder, &Recorder::busyChanged, this, [this] {
        if (!m_recorder) {
            return;
        }
        if (m_recorder->busy() && !m_recorder->recording()) {
            hideForCapture();
        } else if (!m_recorder->busy()) {
            captureEnded();
            if ((!m_recorder->error().isEmpty() || !m_recorder->notice().isEmpty()) &&
                !m_panel->isVisible()) {
                show();
            }
        }
    });
    m_subscription << connect(&screenshots, &ScreenshotService::capturingChanged, this,
                              [this, s = QPointer<ScreenshotService>(&screenshots)] {
                                  if (!s) {
                                      return;
                                  }
                                  if (s->capturing()) {
                                      hideForCapture();
                                      return;
                                  }
                                  captureEnded();
                                  if (s->failed() && !m_panel->isVisible()) {
                                      m_menuState->setTab(1);
                                      show();
                                  }
                              });
    updateTray();

    m_outsideClick = shell.watchPresses();
    connect(m_outsideClick.get(), &PressMonitor::pressed, this,
            &CaptureStatusController::outsideClick);

    auto* app = qGuiApp;
    m_screenObservers << connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* s) {
        watchScreen(s);
        screensChanged();
    });
    m_screenObservers << connect(app, &QGuiApplication::screenRemoved, this,
                                 &CaptureStatusController::screensChanged);
    m_screenObservers << connect(app, &QGuiApplication::primaryScreenChanged, this,
                                 &CaptureStatusController::screensChanged);
    for (QScreen* s : QGuiApplication::screens()) {
        watchScreen(s);
    }
}

CaptureStatusController::~CaptureStatusController() {
    close();
}

CapturePanel* CaptureStatusController::panel() const {
    return m_panel.get();
}
TrayIcon* CaptureStatusController::trayIcon() const {
    return m_tray.get();
}
CaptureMenuState* CaptureStatusController::menuState() const {
    return m_menuState.get();
}

void CaptureStatusController::show() {
    if (!m_panel) {
        return;
    }
    // What was left unfinished is offered whenever the panel opens.
    if (m_recorder) {
        m_recorder->refreshUnfinished();
    }
    // Mapped anywhere else first, the panel would flash there, and a click
    // in that moment would land outside it.
    if (m_tray && !m_tray->placed()) {
        m_showWhenPlaced = true;
        return;
    }
    position();
    m_panel->present();
}

void CaptureStatusController::toggle() {
    if (!m_panel) {
        return;
    }
    if (m_panel->isVisible()) {
        m_panel->hide();
        return;
    }
    show();
}

std::optional<QPoint> CaptureStatusController::placement(QSize size) const {
    // An ordinary window is placed by the window manager (on Wayland, always
    // by the compositor).
    if (m_host == PanelHost::window) {
        return std::nullopt;
    }
    QRect icon = m_tray ? m_tray->geometry() : QRect();
    QScreen* screen = icon.isEmpty() ? nullptr : QGuiApplication::screenAt(icon.center());
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (!screen) {
        return std::nullopt;
    }
    const QRect available = screen->availableGeometry();
    if (icon.isEmpty()) {
        icon = panelPlacement::fallbackIcon(available);
    }
    return panelPlacement::position(icon, available, size);
}

void CaptureStatusController::close() {
    m_outsideClick.reset();
    for (const auto& c : m_screenObservers) {
        disconnect(c);
    }
    m_screenObservers.clear();
    for (const auto& c : m_subscription) {
        disconnect(c);
    }
    m_subscription.clear();
    m_showWhenPlaced = false;
    if (m_panel) {
        m_panel->setPlacement({});
        m_panel->close();
        m_panel.reset();
    }
    if (m_tray) {
        m_tray->remove();
        m_tray.reset();
    }
}

void CaptureStatusController::position() {
    const std::optional<QPoint> at = placement(m_panel->size());
    if (!at) {
        return;
    }
    if (QScreen* screen = QGuiApplication::screenAt(*at + QPoint(1, 1))) {
        m_panel->setScreen(screen);
    }
    m_panel->setPosition(*at);
}

void CaptureStatusController::hideForCapture() {
    if (!m_panel) {
        return;
    }
    m_hiddenForCapture = m_hiddenForCapture || m_panel->isVisible();
    m_panel->hide();
}

void CaptureStatusController::captureEnded() {
    // Without a tray nothing else brings the window back: it returns where
    // the capture took it away.
    if (m_host == PanelHost::window && m_hiddenForCapture && m_panel) {
        m_hiddenForCapture = false;
        show();
    }
    m_hiddenForCapture = false;
}

void CaptureStatusController::updateTray() {
    if (!m_tray || !m_recorder) {
        return;
    }
    if (m_recorder->recording()) {
        m_tray->showRecording(m_recorder->elapsed(), m_recorder->paused());
    } else {
        m_tray->showIdle();
    }
}

void CaptureStatusController::outsideClick(QPoint position) {
    // An ordinary window stays where the user left it, as windows do.
    if (!m_panel || !m_panel->isVisible() || m_host == PanelHost::window) {
        return;
    }
    // Clicks on the tray icon toggle the panel themselves; clicks in any of
    // Quillet's own windows (the panel, its menus, the indicator) keep it.
    if (m_tray && m_tray->geometry().contains(position)) {
        return;
    }
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible() && window->frameGeometry().contains(position)) {
            return;
        }
    }
    m_panel->hide();
}

void CaptureStatusController::watchScreen(QScreen* screen) {
    m_screenObservers << connect(screen, &QScreen::geometryChanged, this,
                                 &CaptureStatusController::screensChanged);
    m_screenObservers << connect(screen, &QScreen::availableGeometryChanged, this,
                                 &CaptureStatusController::screensChanged);
}

void CaptureStatusController::screensChanged() {
    if (m_panel && m_panel->isVisible()) {
        position();
    }
}

} // namespace quillet
