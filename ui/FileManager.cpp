#include "FileManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace quillet {

namespace {

// xdg-open is what opens a folder on most desktops; its exit status says
// whether anything did, which QDesktopServices does not pass on.
void openFolder(const QString& folder, const std::function<void()>& unopened) {
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)) && unopened) {
            unopened();
        }
        return;
    }
    auto* process = new QProcess;
    process->setProgram(opener);
    process->setArguments({folder});
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process,
                     [process, unopened](int code, QProcess::ExitStatus status) {
                         if ((status != QProcess::NormalExit || code != 0) && unopened) {
                             unopened();
                         }
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, unopened](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart) {
                             if (unopened) {
                                 unopened();
                             }
                             process->deleteLater();
                         }
                     });
    process->start();
}

} // namespace

void revealInFileManager(const QString& path, std::function<void()> unopened) {
    if (path.isEmpty()) {
        return;
    }
    const QString folder = QFileInfo(path).isDir() ? path : QFileInfo(path).absolutePath();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolder(folder, unopened);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [folder, unopened](QDBusPendingCallWatcher* w) {
                         if (QDBusPendingReply<>(*w).isError()) {
                             openFolder(folder, unopened);
                         }
                         w->deleteLater();
                     });
}

} // namespace quillet
