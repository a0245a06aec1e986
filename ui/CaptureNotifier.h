#pragma once

#include "DesktopNotifications.h"
#include "base/Task.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

namespace quillet {

class CapturePlatform;
class Recorder;
class ScreenshotService;

// Tells the desktop, through its notifications, that a recording was saved
// or a screenshot taken (with "Open" and "Show in Folder"), and of a failure
// the panel cannot show because it is hidden. It only watches the recorder
// and the screenshot service; what they do is theirs. Main thread only.
class CaptureNotifier : public QObject {
    Q_OBJECT
public:
    // Whether the panel is on screen now, where it shows failures itself.
    using PanelShown = std::function<bool()>;

    // `media` reads a saved movie's duration. All three must outlive the
    // notifier.
    CaptureNotifier(Recorder& recorder, ScreenshotService& screenshots, CapturePlatform& media,
                    PanelShown panelShown, QObject* parent = nullptr);
    ~CaptureNotifier() override;

private:
    // One stretch of the recorder being busy: a picker, a recording, its
    // finish.
    struct Attempt {
        bool recorded = false;
    };

    void busyChanged();
    void recorderChanged();
    void checkRecorder();
    void screenshotEnded();
    // `note`: why the recording ended by itself, when it did.
    Task<void> notifySaved(QString path, QString note);
    void notifyRecorderFailure(const QString& title, const QString& keptPath);
    void notifyKept(const QString& keptPath);

    QPointer<Recorder> m_recorder;
    QPointer<ScreenshotService> m_screenshots;
    CapturePlatform& m_media;
    PanelShown m_panelShown;
    DesktopNotifications m_notifications;

    std::optional<Attempt> m_attempt;
    // The busy stretch that ended, waiting for its check.
    std::optional<Attempt> m_ended;
    // The recorder's error that was notified or shown by the panel.
    QString m_reportedError;
    bool m_checkQueued = false;
};

} // namespace quillet
