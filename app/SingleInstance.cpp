#include "SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace quillet {

namespace {
constexpr int connectMs = 1000;
// A command is answered before it is carried out, so a live instance
// answers at once; a stuck one gets this long.
constexpr int answerMs = 5000;
// Longer lines (with their line feed) are no request of ours.
constexpr qint64 lineLimit = 4096;
// Connections served at once; a key binding makes one at a time.
constexpr int connectionLimit = 16;
// Answers a connection may leave unread, in bytes, and requests it may
// have waiting for a handler.
constexpr qint64 unreadLimit = 64 * 1024;
constexpr int waitingLimit = 16;

// Compact JSON holds no raw line break, since strings escape theirs, so the added one marks the
// end of the message.
QByteArray jsonLine(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// The command of a request line; empty for a line that is none.
QString requestedCommand(const QByteArray& line) {
    const QByteArray trimmed = line.trimmed();
    if (trimmed == "reopen") {
        return QStringLiteral("show");
    }
    // Unparsable text, a missing key and a value that is not a string, as in {"command": 5}, all
    // come out as an empty command, which is still passed on and answered.
    const QJsonDocument document = QJsonDocument::fromJson(trimmed);
    return document.isObject() ? document.object().value(QLatin1String("command")).toString()
                               : QString();
}
} // namespace

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent)
    , m_name(std::move(name)) {
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            accept(socket);
        }
    });
}

void SingleInstance::accept(QLocalSocket* socket) {
    const QList<QLocalSocket*> open = findChildren<QLocalSocket*>(Qt::FindDirectChildrenOnly);
    const auto served = std::count_if(open.begin(), open.end(), [](QLocalSocket* s) {
        return s->state() == QLocalSocket::ConnectedState;
    });
    socket->setParent(this);
    if (served >= connectionLimit) {
        drop(socket);
        return;
    }
    auto* idle = new QTimer(socket);
    idle->setSingleShot(true);
    idle->setInterval(m_idleTimeout);
    connect(idle, &QTimer::timeout, socket, [socket] { drop(socket); });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, idle] {
        idle->start();
        readRequests(socket);
    });
    idle->start();
    readRequests(socket);
}

void SingleInstance::drop(QLocalSocket* socket) {
    socket->abort();
    socket->deleteLater();
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::displayKey(const QString& x11Display, const QString& waylandDisplay,
                                   const QString& runtimeFolder) {
    // Wayland wins when both are set, as X11 programs in a Wayland session commonly have a DISPLAY
    // too.
    if (!waylandDisplay.isEmpty()) {
        const QString socket = QDir::isAbsolutePath(waylandDisplay)
                                   ? waylandDisplay
                                   : QDir(runtimeFolder).filePath(waylandDisplay);
        // Links are resolved so that two routes to one socket give one key; the result is empty
        // when the file does not exist, and the tidied path serves instead.
        const QString real = QFileInfo(socket).canonicalFilePath();
        return QStringLiteral("wayland") + (real.isEmpty() ? QDir::cleanPath(socket) : real);
    }
    // [host]:number[.screen]; the screen and a local host's spellings do not
    // make another display.
    const qsizetype colon = x11Display.lastIndexOf(QLatin1Char(':'));
    // The last colon was sought because a host can contain colons itself.
    if (colon < 0) {
        return {};
    }
    QString host = x11Display.left(colon);
    QString number = x11Display.mid(colon + 1).section(QLatin1Char('.'), 0, 0);
    if (host == QLatin1String("unix") || host == QLatin1String("localhost") ||
        host.startsWith(QLatin1Char('/'))) {
        host.clear();
    }
    // For example, "unix:0.0" loses its screen and its host and gives "x11-:0", while "box:1.0"
    // gives "x11-box:1".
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
    // mkdir may fail because the folder exists from an earlier launch, so this check decides.
    // lstat does not follow a link planted under the name, and any group or other permission rules
    // the folder out: 0755 & 077 leaves 055, 0700 leaves 0.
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
    // A Wayland key contains a path, whose slashes would otherwise name subfolders:
    // "wayland/run/user/1000/wayland-0" becomes "wayland_run_user_1000_wayland-0".
    key.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QStringLiteral("%1/quillet-%2.socket").arg(socketFolder(), key);
}

std::optional<InstanceAnswer> SingleInstance::askRunningInstance(const QString& command) {
    QLocalSocket socket;
    socket.connectToServer(m_name);
    // None means that nobody listens, which claim takes as leave to remove the socket file.
    if (!socket.waitForConnected(connectMs)) {
        return std::nullopt;
    }
    socket.write(jsonLine({{QStringLiteral("command"), command}}));
    socket.waitForBytesWritten(connectMs);
    // The reply may arrive in pieces, so this waits until a whole line is there, the other side
    // hangs up or one wait times out; each piece starts a new wait.
    while (!socket.canReadLine() && socket.state() == QLocalSocket::ConnectedState) {
        if (!socket.waitForReadyRead(answerMs)) {
            break;
        }
    }
    // Silence after a connection counts as a refusal, not as none, so claim does not take the path
    // from a process that is stuck but alive.
    if (!socket.canReadLine()) {
        return InstanceAnswer{false, QStringLiteral("The running Quillet did not answer.")};
    }
    const QJsonDocument reply = QJsonDocument::fromJson(socket.readLine(lineLimit).trimmed());
    socket.disconnectFromServer();
    const QJsonObject object = reply.object();
    // A reply that is malformed or lacks "accepted" reads as false.
    return InstanceAnswer{object.value(QLatin1String("accepted")).toBool(),
                          object.value(QLatin1String("message")).toString()};
}

std::optional<InstanceAnswer> SingleInstance::claim(const QString& command) {
    if (auto answer = askRunningInstance(command)) {
        return answer;
    }
    // Nobody answered: whatever socket file is left belongs to a Quillet that
    // ended without cleaning up.
    QLocalServer::removeServer(m_name);
    // The access option takes effect only when set before listen.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (m_server.listen(m_name)) {
        return std::nullopt;
    }
    // Lost a race with a launch at the same moment.
    if (auto answer = askRunningInstance(command)) {
        return answer;
    }
    return InstanceAnswer{
        false,
        QStringLiteral("Quillet could not listen at %1: %2").arg(m_name, m_server.errorString())};
}

void SingleInstance::setHandler(Handler handler) {
    m_handler = std::move(handler);
    // The list is emptied before any command runs, so a handler that leads back here cannot change
    // it during the loop or have a request answered twice.
    const auto waiting = std::exchange(m_waiting, {});
    for (const auto& [socket, command] : waiting) {
        // The asker may have hung up meanwhile; its socket then deletes itself and the QPointer is
        // null.
        if (socket) {
            answer(socket, command);
        }
    }
}

void SingleInstance::readRequests(QLocalSocket* socket) {
    while (socket->state() == QLocalSocket::ConnectedState) {
        // A line is taken whole or not at all: one too long for a request
        // is no request of ours, and none of it is carried out.
        const QByteArray ahead = socket->peek(lineLimit);
        const qsizetype end = ahead.indexOf('\n');
        if (end < 0) {
            if (ahead.size() >= lineLimit) {
                drop(socket);
            }
            return;
        }
        const QString command = requestedCommand(socket->read(end + 1));
        if (m_handler) {
            answer(socket, command);
            continue;
        }
        const auto waiting = std::count_if(m_waiting.begin(), m_waiting.end(),
                                           [socket](const auto& w) { return w.first == socket; });
        if (waiting >= waitingLimit) {
            drop(socket);
            return;
        }
        m_waiting.append({QPointer<QLocalSocket>(socket), command});
    }
}

void SingleInstance::answer(QLocalSocket* socket, const QString& command) {
    const InstanceAnswer result =
        m_handler ? m_handler(command)
                  : InstanceAnswer{false, QStringLiteral("Quillet is not ready.")};
    QJsonObject reply{{QStringLiteral("accepted"), result.accepted}};
    if (!result.message.isEmpty()) {
        reply.insert(QStringLiteral("message"), result.message);
    }
    socket->write(jsonLine(reply));
    socket->flush();
    // An asker that does not read its answers gets no more of them.
    if (socket->bytesToWrite() > unreadLimit) {
        drop(socket);
    }
}

} // namespace quillet
