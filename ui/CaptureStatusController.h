#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

class QScreen;

namespace quillet {

class CaptureMenuState;
class CapturePanel;
class DesktopShell;
class PressMonitor;
class Recorder;
class ScreenshotService;
class TrayIcon;

// Where the capture panel lives: under a tray icon, or, on a desktop with no
// tray (stock GNOME), as an ordinary window of its own.
enum class PanelHost { tray, window };

// The tray icon and the capture panel under it. Mirrors the recorder's
// recording state into the icon, hides the panel on a click outside Quillet's
// windows, and keeps it under the icon when the screens change. Without a
// tray the panel is an ordinary window that the desktop places: shown at
// launch and by a second launch, hidden (never quitting) when closed, and
// back when a recording or a screenshot that took it away has ended.
class CaptureStatusController : public QObject {
    Q_OBJECT
public:
    CaptureStatusController(Recorder& recorder, ScreenshotService& screenshots, DesktopShell& shell,
                            PanelHost host = detectHost(), QObject* parent = nullptr);
    ~CaptureStatusController() override;

    // Places the panel under the tray icon, raises and focuses it.
    void show();
    // Hides a visible panel; otherwise shows it as show() does.
    void toggle();
    // Removes the tray icon, the panel and every observer; used at quit.
    void close();

    // A tray where the desktop has one.
    static PanelHost detectHost();

    PanelHost host() const { return m_host; }
    CapturePanel* panel() const;
    TrayIcon* trayIcon() const;
    CaptureMenuState* menuState() const;

private:
    // Where a panel of that size goes beside the tray icon; none for an
    // ordinary window.
    std::optional<QPoint> placement(QSize size) const;
    void position();
    void updateTray();
    void hideForCapture();
    void captureEnded();
    void outsideClick(QPoint position);
    void watchScreen(QScreen* screen);
    void screensChanged();

    PanelHost m_host;
    QPointer<Recorder> m_recorder;
    std::unique_ptr<CaptureMenuState> m_menuState;
    std::unique_ptr<CapturePanel> m_panel;
    std::unique_ptr<TrayIcon> m_tray;
    std::unique_ptr<PressMonitor> m_outsideClick;
    QList<QMetaObject::Connection> m_subscription;
    QList<QMetaObject::Connection> m_screenObservers;
    // The panel was shown when a recording or a screenshot took it away.
    bool m_hiddenForCapture = false;
    // show() came before the tray said where its icon is.
    bool m_showWhenPlaced = false;
};

} // namespace quillet
