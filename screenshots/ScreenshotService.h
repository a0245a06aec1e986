#pragma once

#include "AltTapRecognizer.h"
#include "base/Error.h"
#include "base/Task.h"
#include "capture/ScreenshotMode.h"
#include "capture/ScreenshotTool.h"

#include <QCoreApplication>
#include <QObject>
#include <QString>
#include <memory>

class QImage;

namespace quillet {

class DesktopShell;
class KeyWatcher;
class ScreenshotTool;
struct KeyboardEvent;

// Takes screenshots of an area, a window or the screen with the system
// screenshot tool, saves them as PNG under Pictures and copies them. It hides
// no window itself: whoever shows the panel hides it while `capturing`. Three
// quick taps of Alt take an area screenshot: in Quillet's own windows through
// an application event filter, in other applications' through the desktop's
// system-wide key source, which is started again every two seconds while it
// is not listening. Main thread only.
class ScreenshotService : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(bool capturing READ capturing NOTIFY capturingChanged)
    // A file path; empty means none.
    Q_PROPERTY(QString lastURL READ lastURL NOTIFY lastURLChanged)
    Q_PROPERTY(bool needsPermission READ needsPermission NOTIFY needsPermissionChanged)
    Q_PROPERTY(quillet::ScreenshotMode mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(bool shortcutReady READ shortcutReady NOTIFY shortcutReadyChanged)
    // A screen screenshot takes every monitor in one picture rather than the
    // one under the pointer; kept in the application's settings.
    Q_PROPERTY(bool everyMonitor READ everyMonitor WRITE setEveryMonitor NOTIFY everyMonitorChanged)
    // The message reports the picture at lastURL, rather than a cancel or a
    // failure that came after it.
    Q_PROPERTY(bool showsResult READ showsResult NOTIFY showsResultChanged)

public:
    // The tool must outlive the service. Without a shell the shortcut works
    // only while one of Quillet's windows is active.
    explicit ScreenshotService(ScreenshotTool& tool, QObject* parent = nullptr);
    // The shell gives the system-wide key source; it must outlive the service.
    ScreenshotService(ScreenshotTool& tool, DesktopShell& shell, QObject* parent = nullptr);
    ~ScreenshotService() override;

    QString message() const { return m_message; }
    bool capturing() const { return m_capturing; }
    QString lastURL() const { return m_lastURL; }
    bool needsPermission() const { return m_needsPermission; }
    ScreenshotMode mode() const { return m_mode; }
    void setMode(ScreenshotMode mode);
    bool shortcutReady() const { return m_shortcutReady; }
    bool everyMonitor() const { return m_everyMonitor; }
    void setEveryMonitor(bool everyMonitor);
    static constexpr const char* everyMonitorKey = "screenshotEveryMonitor";
    bool showsResult() const { return m_showsResult; }
    // The last capture ended in a failure ("Screenshot failed: …", "Capture
    // failed: …"), not a picture or a cancel.
    bool failed() const { return m_failed; }

    // Takes one screenshot in the current mode; ignored while one is under way.
    Q_INVOKABLE void capture();
    // Starts the system-wide key source again if it is not listening and
    // says in `message` whether the shortcut now works in every application.
    Q_INVOKABLE void enableShortcut();
    // Installs the local key filter once and starts the system-wide key
    // source if it is not listening; `shortcutReady` says whether it is.
    void reconnect();

signals:
    void messageChanged();
    void capturingChanged();
    void lastURLChanged();
    void needsPermissionChanged();
    void modeChanged();
    void shortcutReadyChanged();
    void everyMonitorChanged();
    void showsResultChanged();

private:
    void keyEvent(const KeyboardEvent& event);
    Task<void> takeScreenshot(ScreenshotMode mode, ScreenshotScreens screens);
    void save(const QImage& picture);
    void fail(const Error& error);

    // `result`: the message reports a saved picture.
    void setMessage(const QString& message, bool result = false);
    void setCapturing(bool capturing);
    void setLastURL(const QString& lastURL);
    void setNeedsPermission(bool needsPermission);
    void setShortcutReady(bool shortcutReady);

    QString m_message =
        QCoreApplication::translate("ScreenshotService", "Press Alt three times to select an area");
    bool m_capturing = false;
    QString m_lastURL;
    bool m_needsPermission = false;
    ScreenshotMode m_mode = ScreenshotMode::area;
    bool m_shortcutReady = false;
    bool m_everyMonitor = false;

    bool m_showsResult = false;
    bool m_failed = false;
    ScreenshotTool& m_tool;

    DesktopShell* m_shell = nullptr;
    // Quillet's own keys, installed once.
    std::unique_ptr<KeyWatcher> m_local;
    // Every application's keys, while it listens.
    std::unique_ptr<KeyWatcher> m_systemKeys;
    AltTapRecognizer m_recognizer;
};

} // namespace quillet
