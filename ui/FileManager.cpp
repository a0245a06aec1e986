/*
 * Asks the desktop's file manager over D-Bus to show a path, and opens the folder through
 * QDesktopServices when the bus is absent or the call fails.
 */
#include "FileManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace quillet {

void revealInFileManager(const QString& path) {
    if (path.isEmpty()) {
        return;
    }
    // A directory is its own fallback; for /a/b.png it is /a, even if the file no longer exists.
    const QString folder = QFileInfo(path).isDir() ? path : QFileInfo(path).absolutePath();
    // Captures the folder by value, as it may run after this function has returned.
    auto openFolder = [folder] { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolder();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    // Has no parent, so the handler must delete it on success and on error.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [openFolder](QDBusPendingCallWatcher* w) {
                         if (QDBusPendingReply<>(*w).isError()) {
                             openFolder();
                         }
                         w->deleteLater();
                     });
}

} // namespace quillet
