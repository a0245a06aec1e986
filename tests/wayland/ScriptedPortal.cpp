/*
 * Answers ScreenCast calls on a private bus from the values in `script`, which are read as each
 * call arrives. The constructor starts the daemon, reads its address and opens two connections to
 * it, one for the service and one for the client. Calls reach handleMessage(), which either
 * replies at once or goes through respond(), where the reply names a request object and the
 * outcome follows as a signal. CreateSession stores the session path that closeSession() later
 * signals on, so it has to come first. The delayed signals need a running event loop.
 */
#include "ScriptedPortal.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QTimer>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace quillet::test {

namespace {

constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
constexpr const char* screenCast = "org.freedesktop.portal.ScreenCast";

// A fresh connection to the desktop's PipeWire, as the portal hands out.
int pipeWireSocket() {
    const QByteArray path = qgetenv("XDG_RUNTIME_DIR") + "/pipewire-0";
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // qstrncpy cuts a path that is too long and still ends it with a null, so sun_path is not
    // overrun.
    qstrncpy(address.sun_path, path.constData(), sizeof(address.sun_path));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// An a{sv} argument as it arrives at a virtual object.
QVariantMap mapOf(const QVariant& value) {
    // QtDBus leaves a nested a{sv} undecoded as a QDBusArgument, on which toMap() would give
    // nothing. A missing argument is an invalid QVariant and ends as an empty map.
    if (value.canConvert<QDBusArgument>()) {
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    }
    return value.toMap();
}

struct StreamEntry {
    uint32_t node;
    QVariantMap properties;
};

// Written as the D-Bus structure (ua{sv}). Both operators must keep the same field order, as the
// signature is taken from what is streamed.
QDBusArgument& operator<<(QDBusArgument& arg, const StreamEntry& entry) {
    arg.beginStructure();
    arg << entry.node << entry.properties;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, StreamEntry& entry) {
    arg.beginStructure();
    arg >> entry.node >> entry.properties;
    arg.endStructure();
    return arg;
}

// The D-Bus structure (ii), used for a stream's size and position.
struct IntPair {
    int a;
    int b;
};
QDBusArgument& operator<<(QDBusArgument& arg, const IntPair& p) {
    arg.beginStructure();
    arg << p.a << p.b;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, IntPair& p) {
    arg.beginStructure();
    arg >> p.a >> p.b;
    arg.endStructure();
    return arg;
}

} // namespace
} // namespace quillet::test

// The macro specializes a Qt template, so it has to stand outside the namespace, which is closed
// and reopened around it.
Q_DECLARE_METATYPE(quillet::test::StreamEntry)
Q_DECLARE_METATYPE(quillet::test::IntPair)

namespace quillet::test {

ScriptedPortal::ScriptedPortal() {
    // Without these registrations QtDBus can't marshal the types inside a QVariant. The list needs
    // its own, as Start sends an array of entries.
    qDBusRegisterMetaType<StreamEntry>();
    qDBusRegisterMetaType<QList<StreamEntry>>();
    qDBusRegisterMetaType<IntPair>();
    // --nofork keeps the daemon as this QProcess's own child, so the destructor's terminate()
    // reaches it. --print-address writes the address to the standard output read below.
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"),
                    QStringLiteral("--nopidfile"), QStringLiteral("--print-address")});
    // On this return m_ok stays false and both connection pointers stay null.
    if (!m_daemon.waitForStarted(5000) || !m_daemon.waitForReadyRead(5000)) {
        return;
    }
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    // Two connection names give two separate connections, so the client's calls really cross the
    // bus.
    m_service = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(m_address, QStringLiteral("scripted-portal-service")));
    m_client = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(m_address, QStringLiteral("scripted-portal-client")));
    // SubPath also brings in calls to objects below portalPath, such as Close on a session path.
    m_ok = m_service->isConnected() && m_client->isConnected() &&
           m_service->registerService(QStringLiteral("org.freedesktop.portal.Desktop")) &&
           m_service->registerVirtualObject(QString::fromLatin1(portalPath), this,
                                            QDBusConnection::SubPath);
}

ScriptedPortal::~ScriptedPortal() {
    if (m_service) {
        m_service->unregisterObject(QString::fromLatin1(portalPath),
                                    QDBusConnection::UnregisterTree);
    }
    // The handles go before disconnectFromBus(), because a connection stays open while a
    // QDBusConnection still refers to it. The daemon is stopped last, after both ends have let go.
    m_client.reset();
    m_service.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("scripted-portal-client"));
    QDBusConnection::disconnectFromBus(QStringLiteral("scripted-portal-service"));
    m_daemon.terminate();
    m_daemon.waitForFinished(2000);
}

// Call this only when ok() is true: m_client is null if the daemon did not start.
QDBusConnection ScriptedPortal::clientBus() const {
    return *m_client;
}

QString ScriptedPortal::introspect(const QString&) const {
    return {};
}

// Serves CreateSession, SelectSources and Start, which all carry their options as the last
// argument. The request path is built from the caller's bus name and token, so a client can work
// it out and subscribe before calling: sender ":1.42" with token "abc" gives
// ".../request/1_42/abc".
void ScriptedPortal::respond(const QDBusMessage& call, const QDBusConnection& connection,
                             uint32_t code, const QVariantMap& results) {
    const QVariantMap options = mapOf(call.arguments().last());
    QString sender = call.service().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString request =
        QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
            .arg(sender, options.value(QStringLiteral("handle_token")).toString());
    connection.send(call.createReply(QVariant::fromValue(QDBusObjectPath(request))));
    // The answer comes later, as from a real dialog.
    QTimer::singleShot(20, this, [connection, request, code, results] {
        QDBusMessage response = QDBusMessage::createSignal(
            request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        response << code << results;
        QDBusConnection(connection).send(response);
    });
}

bool ScriptedPortal::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    const QString member = message.member();
    if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties") &&
        member == QLatin1String("Get")) {
        // Argument 0 is the interface name and argument 1 the property. Any property not named
        // below gets 4.
        const QString property = message.arguments().value(1).toString();
        const QVariant value =
            property == QLatin1String("AvailableCursorModes")   ? QVariant(script.cursorModes)
            : property == QLatin1String("AvailableSourceTypes") ? QVariant(uint32_t(3))
                                                                : QVariant(uint32_t(4));
        // Get returns a variant, so the value is wrapped in QDBusVariant; a bare QVariant would go
        // out as the plain type it holds.
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
        return true;
    }
    if (message.interface() == QLatin1String("org.freedesktop.portal.Session") &&
        member == QLatin1String("Close")) {
        ++sessionsClosed;
        connection.send(message.createReply());
        return true;
    }
    if (message.interface() != QLatin1String(screenCast)) {
        return false;
    }
    if (member == QLatin1String("CreateSession")) {
        const QVariantMap options = mapOf(message.arguments().value(0));
        // Only the latest session is remembered: a second CreateSession replaces the path. Token
        // "abc" gives ".../session/test/abc".
        m_session = QStringLiteral("/org/freedesktop/portal/desktop/session/test/%1")
                        .arg(options.value(QStringLiteral("session_handle_token")).toString());
        respond(message, connection, 0, {{QStringLiteral("session_handle"), m_session}});
        return true;
    }
    if (member == QLatin1String("SelectSources")) {
        // This failure is an error reply to the call itself, with no Response signal, and
        // `selected` keeps its earlier value.
        if (script.selectError) {
            connection.send(message.createErrorReply(
                QStringLiteral("org.freedesktop.portal.Error.Failed"), *script.selectError));
            return true;
        }
        selected = mapOf(message.arguments().value(1));
        respond(message, connection, 0, {});
        return true;
    }
    if (member == QLatin1String("Start")) {
        QVariantMap properties{{QStringLiteral("source_type"), script.sourceType}};
        // Size and position go together: without a scripted size the stream carries neither.
        if (script.size) {
            properties.insert(
                QStringLiteral("size"),
                QVariant::fromValue(IntPair{script.size->width(), script.size->height()}));
            properties.insert(QStringLiteral("position"), QVariant::fromValue(IntPair{0, 0}));
        }
        QVariantMap results;
        // With any other code the Response still comes, but with empty results.
        if (script.startResponse == 0) {
            results.insert(QStringLiteral("streams"),
                           QVariant::fromValue(QList<StreamEntry>{{script.node, properties}}));
        }
        respond(message, connection, script.startResponse, results);
        return true;
    }
    if (member == QLatin1String("OpenPipeWireRemote")) {
        const int fd = pipeWireSocket();
        // QDBusUnixFileDescriptor duplicates the descriptor, so ours is closed afterwards.
        connection.send(message.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(fd))));
        ::close(fd);
        return true;
    }
    return false;
}

// Sent from the service's connection on the path given out by CreateSession. It does not count in
// sessionsClosed, which counts the client's own Close calls.
void ScriptedPortal::closeSession() {
    QDBusMessage closed = QDBusMessage::createSignal(
        m_session, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Closed"));
    closed << QVariantMap();
    m_service->send(closed);
}

} // namespace quillet::test
