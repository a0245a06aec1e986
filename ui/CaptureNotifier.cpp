#include "CaptureNotifier.h"

#include "FileClipboard.h"
#include "FileManager.h"
#include "capture/CapturePlatform.h"
#include "recorder/Recorder.h"
#include "screenshots/ScreenshotService.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QPointer>
#include <QUrl>
#include <cmath>

namespace quillet {

namespace {

// Open and Show in Folder; a folder nothing can show is told through
// `notifications` with its path.
std::vector<DesktopNotification::Action> fileActions(const QString& path,
                                                     DesktopNotifications* sender) {
    const QPointer<DesktopNotifications> notifications = sender;
    std::vector<DesktopNotification::Action> actions;
    if (QFileInfo(path).isFile()) {
        actions.push_back({QStringLiteral("open"),
                           QCoreApplication::translate("CaptureNotifier", "Open"),
                           [path] { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }});
    }
    actions.push_back(
        {QStringLiteral("show-in-folder"),
         QCoreApplication::translate("CaptureNotifier", "Show in Folder"), [path, notifications] {
             revealInFileManager(path, [path, notifications] {
                 // Nothing here shows folders: where the file is.
                 if (notifications) {
                     DesktopNotification n;
                     n.title = QCoreApplication::translate("CaptureNotifier",
                                                           "No file manager could show it");
                     n.body = path;
                     notifications->send(std::move(n));
                 }
             });
         }});
    return actions;
}

QString sizeText(qint64 bytes) {
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

} // namespace

CaptureNotifier::CaptureNotifier(Recorder& recorder, ScreenshotService& screenshots,
                                 CapturePlatform& media, PanelShown panelShown, QObject* parent)
    : QObject(parent)
    , m_recorder(&recorder)
    , m_screenshots(&screenshots)
    , m_media(media)
    , m_panelShown(std::move(panelShown))
    , m_reportedError(recorder.error()) {
    if (recorder.busy()) {
        m_attempt = Attempt{recorder.recording()};
    }
    connect(&recorder, &Recorder::busyChanged, this, &CaptureNotifier::busyChanged);
    connect(&recorder, &Recorder::recordingChanged, this, [this] {
        if (m_recorder && m_recorder->recording() && m_attempt) {
            m_attempt->recorded = true;
        }
    });
    connect(&recorder, &Recorder::errorChanged, this, &CaptureNotifier::recorderChanged);
    connect(&recorder, &Recorder::lastSavedChanged, this, &CaptureNotifier::recorderChanged);
    connect(&recorder, &Recorder::noticeChanged, this, &CaptureNotifier::recorderChanged);
    // Every save is told, after Stop and after Finish… alike.
    // What the recorder still says after a save (why the recording ended
    // early, what was left out) goes with it, and is no failure.
    connect(&recorder, &Recorder::recordingSaved, this, [this](const QString& path) {
        m_reportedError = m_recorder ? m_recorder->error() : QString();
        notifySaved(path, m_reportedError).start(this);
    });
    connect(&screenshots, &ScreenshotService::capturingChanged, this, [this] {
        if (m_screenshots && !m_screenshots->capturing()) {
            // The outcome's texts and file are all set by the time the flow
            // returns to the event loop.
            QMetaObject::invokeMethod(this, &CaptureNotifier::screenshotEnded,
                                      Qt::QueuedConnection);
        }
    });
}

CaptureNotifier::~CaptureNotifier() = default;

void CaptureNotifier::busyChanged() {
    if (!m_recorder) {
        return;
    }
    if (m_recorder->busy()) {
        m_attempt = Attempt{m_recorder->recording()};
        return;
    }
    if (m_attempt) {
        m_ended = std::exchange(m_attempt, std::nullopt);
    }
    recorderChanged();
}

// The recorder sets its outcome (the saved file, the message, not busy) in
// one go; it is looked at once that has settled.
void CaptureNotifier::recorderChanged() {
    if (m_checkQueued) {
        return;
    }
    m_checkQueued = true;
    QMetaObject::invokeMethod(this, &CaptureNotifier::checkRecorder, Qt::QueuedConnection);
}

void CaptureNotifier::checkRecorder() {
    m_checkQueued = false;
    if (!m_recorder) {
        return;
    }
    const QString error = m_recorder->error();
    const QString saved = m_recorder->lastSaved();

    if (const std::optional<Attempt> ended = std::exchange(m_ended, std::nullopt)) {
        // A save the user cancelled keeps the recording: said as such, with
        // the kept movie's actions.
        if (error.isEmpty() && !m_recorder->keptFolder().isEmpty()) {
            m_reportedError.clear();
            notifyKept(saved);
            return;
        }
        if (!error.isEmpty() && error != m_reportedError) {
            m_reportedError = error;
            if (ended->recorded) {
                notifyRecorderFailure(
                    QCoreApplication::translate("CaptureNotifier", "Recording not saved"), saved);
            } else {
                notifyRecorderFailure(
                    QCoreApplication::translate("CaptureNotifier", "Recording failed"), QString());
            }
        }
        return;
    }

    if (error.isEmpty()) {
        m_reportedError.clear();
        return;
    }
    // Setting up or finishing: the end of the stretch tells the outcome.
    if (error == m_reportedError || (m_recorder->busy() && !m_recorder->recording())) {
        return;
    }
    m_reportedError = error;
    notifyRecorderFailure(
        m_recorder->recording()
            ? QCoreApplication::translate("CaptureNotifier", "Recording continues")
            : QCoreApplication::translate("CaptureNotifier", "Recording failed"),
        QString());
}

void CaptureNotifier::notifyKept(const QString& keptPath) {
    if (m_panelShown && m_panelShown()) {
        return;
    }
    DesktopNotification notification;
    notification.title = QCoreApplication::translate("CaptureNotifier", "Recording kept");
    notification.body = m_recorder ? m_recorder->notice() : QString();
    if (!keptPath.isEmpty() && QFileInfo::exists(keptPath)) {
        notification.actions = fileActions(keptPath, &m_notifications);
        notification.defaultAction = notification.actions.back().key;
    }
    m_notifications.send(std::move(notification));
}

void CaptureNotifier::notifyRecorderFailure(const QString& title, const QString& keptPath) {
    if (m_panelShown && m_panelShown()) {
        return;
    }
    DesktopNotification notification;
    notification.title = title;
    notification.body = m_recorder ? m_recorder->error() : QString();
    if (!keptPath.isEmpty() && QFileInfo::exists(keptPath)) {
        notification.actions = fileActions(keptPath, &m_notifications);
        notification.defaultAction = notification.actions.back().key;
    }
    m_notifications.send(std::move(notification));
}

Task<void> CaptureNotifier::notifySaved(QString path, QString note) {
    const QFileInfo file(path);
    QString details;
    // A movie whose length cannot be read is still named, with its size.
    try {
        const double seconds = co_await m_media.loadDuration(path);
        if (std::isfinite(seconds) && seconds >= 0) {
            details = Recorder::elapsedText(std::llround(seconds)) + QStringLiteral(" · ");
        }
    } catch (const Error&) {
    }
    details += sizeText(file.size());

    DesktopNotification notification;
    notification.title = QCoreApplication::translate("CaptureNotifier", "Recording saved");
    notification.body = file.fileName() + QLatin1Char('\n') + details;
    if (!note.isEmpty()) {
        notification.body += QLatin1Char('\n') + note;
    }
    notification.actions = fileActions(path, &m_notifications);
    // A saved movie or GIF pastes into a chat or a folder.
    notification.actions.push_back({QStringLiteral("copy"),
                                    QCoreApplication::translate("CaptureNotifier", "Copy"),
                                    [path] { copyFileToClipboard(path); }});
    notification.defaultAction = QStringLiteral("open");
    m_notifications.send(std::move(notification));
}

void CaptureNotifier::screenshotEnded() {
    if (!m_screenshots || m_screenshots->capturing()) {
        return;
    }
    const QString path = m_screenshots->lastURL();
    if (m_screenshots->showsResult() && !path.isEmpty()) {
        DesktopNotification notification;
        notification.title = QCoreApplication::translate("CaptureNotifier", "Screenshot saved");
        notification.body =
            QFileInfo(path).fileName() + QLatin1Char('\n') + m_screenshots->message();
        notification.image = QImage(path);
        notification.actions = fileActions(path, &m_notifications);
        notification.defaultAction = QStringLiteral("open");
        m_notifications.send(std::move(notification));
        return;
    }
    // Ending the selection is the user's own doing, no failure.
    if (m_screenshots->message() ==
            QCoreApplication::translate("ScreenshotService", "Screenshot canceled") ||
        (m_panelShown && m_panelShown())) {
        return;
    }
    DesktopNotification notification;
    notification.title = QCoreApplication::translate("CaptureNotifier", "Screenshot failed");
    notification.body = m_screenshots->message();
    m_notifications.send(std::move(notification));
}

} // namespace quillet
