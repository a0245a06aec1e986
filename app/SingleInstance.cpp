#include "SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <sys/stat.h>
#include <unistd.h>

namespace quillet {

namespace {
constexpr char reopenRequest[] = "reopen\n";
constexpr int answerMs = 1000;
} // namespace

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent)
    , m_name(std::move(name)) {
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->canReadLine() && socket->readLine() == reopenRequest) {
                    emit reopenRequested();
                }
            });
        }
    });
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::displayKey(const QString& x11Display, const QString& waylandDisplay,
                                   const QString& runtimeFolder) {
    if (!waylandDisplay.isEmpty()) {
        const QString socket = QDir::isAbsolutePath(waylandDisplay)
                                   ? waylandDisplay
                                   : QDir(runtimeFolder).filePath(waylandDisplay);
        const QString real = QFileInfo(socket).canonicalFilePath();
        return QStringLiteral("wayland") + (real.isEmpty() ? QDir::cleanPath(socket) : real);
    }
    // [host]:number[.screen]; the screen and a local host's spellings do not
    // make another display.
    const qsizetype colon = x11Display.lastIndexOf(QLatin1Char(':'));
    if (colon < 0) {
        return {};
    }
    QString host = x11Display.left(colon);
    QString number = x11Display.mid(colon + 1).section(QLatin1Char('.'), 0, 0);
    if (host == QLatin1String("unix") || host == QLatin1String("localhost") ||
        host.startsWith(QLatin1Char('/'))) {
        host.clear();
    }
    return QStringLiteral("x11-%1:%2").arg(host, number);
}

QString SingleInstance::socketFolder() {
    const QString login = QStringLiteral("/run/user/%1").arg(getuid());
    struct stat info {};
    if (::stat(QFile::encodeName(login).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
        info.st_uid == getuid()) {
        return login;
    }
    // A folder in the shared temporary folder counts only if it is ours
    // alone: another user could have made it first.
    const QString own = QDir(QDir::tempPath()).filePath(QStringLiteral("quillet-%1").arg(getuid()));
    ::mkdir(QFile::encodeName(own).constData(), 0700);
    if (::lstat(QFile::encodeName(own).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
        info.st_uid == getuid() && (info.st_mode & 077) == 0) {
        return own;
    }
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    QDir().mkpath(cache);
    return cache;
}

QString SingleInstance::defaultName() {
    QString key =
        displayKey(qEnvironmentVariable("DISPLAY"), qEnvironmentVariable("WAYLAND_DISPLAY"),
                   qEnvironmentVariable("XDG_RUNTIME_DIR"));
    key.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QStringLiteral("%1/quillet-%2.socket").arg(socketFolder(), key);
}

bool SingleInstance::askRunningInstance() {
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(answerMs)) {
        return false;
    }
    socket.write(reopenRequest);
    socket.waitForBytesWritten(answerMs);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::claim() {
    if (askRunningInstance()) {
        return false;
    }
    // Nobody answered: whatever socket file is left belongs to a Quillet that
    // ended without cleaning up.
    QLocalServer::removeServer(m_name);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (m_server.listen(m_name)) {
        return true;
    }
    // Lost a race with a launch at the same moment.
    return !askRunningInstance();
}

} // namespace quillet
