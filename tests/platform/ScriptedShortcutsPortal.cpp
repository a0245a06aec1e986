#include "ScriptedShortcutsPortal.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QTimer>

namespace quillet::test {

namespace {

constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
constexpr const char* shortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";

struct Shortcut {
    QString id;
    QVariantMap details;
};

QDBusArgument& operator<<(QDBusArgument& arg, const Shortcut& shortcut) {
    arg.beginStructure();
    arg << shortcut.id << shortcut.details;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, Shortcut& shortcut) {
    arg.beginStructure();
    arg >> shortcut.id >> shortcut.details;
    arg.endStructure();
    return arg;
}

QVariantMap mapOf(const QVariant& value) {
    if (value.canConvert<QDBusArgument>()) {
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    }
    return value.toMap();
}

} // namespace
} // namespace quillet::test

Q_DECLARE_METATYPE(quillet::test::Shortcut)

namespace quillet::test {

ScriptedShortcutsPortal::ScriptedShortcutsPortal(bool offered)
    : m_offered(offered) {
    qDBusRegisterMetaType<Shortcut>();
    qDBusRegisterMetaType<QList<Shortcut>>();
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"),
                    QStringLiteral("--nopidfile"), QStringLiteral("--print-address")});
    if (!m_daemon.waitForStarted(5000) || !m_daemon.waitForReadyRead(5000)) {
        return;
    }
    const QString address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    m_service = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(address, QStringLiteral("scripted-shortcuts-service")));
    m_client = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(address, QStringLiteral("scripted-shortcuts-client")));
    m_ok = m_service->isConnected() && m_client->isConnected() &&
           m_service->registerService(QStringLiteral("org.freedesktop.portal.Desktop")) &&
           m_service->registerVirtualObject(QString::fromLatin1(portalPath), this,
                                            QDBusConnection::SubPath);
}

ScriptedShortcutsPortal::~ScriptedShortcutsPortal() {
    if (m_service) {
        m_service->unregisterObject(QString::fromLatin1(portalPath),
                                    QDBusConnection::UnregisterTree);
    }
    m_client.reset();
    m_service.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("scripted-shortcuts-client"));
    QDBusConnection::disconnectFromBus(QStringLiteral("scripted-shortcuts-service"));
    m_daemon.terminate();
    m_daemon.waitForFinished(2000);
}

QString ScriptedShortcutsPortal::introspect(const QString&) const {
    return {};
}

void ScriptedShortcutsPortal::respond(const QDBusMessage& call, const QDBusConnection& connection,
                                      uint32_t code, const QVariantMap& results) {
    const QVariantMap options = mapOf(call.arguments().last());
    QString sender = call.service().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString request =
        QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
            .arg(sender, options.value(QStringLiteral("handle_token")).toString());
    connection.send(call.createReply(QVariant::fromValue(QDBusObjectPath(request))));
    QTimer::singleShot(20, this, [connection, request, code, results] {
        QDBusMessage response = QDBusMessage::createSignal(
            request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        response << code << results;
        QDBusConnection(connection).send(response);
    });
}

bool ScriptedShortcutsPortal::handleMessage(const QDBusMessage& message,
                                            const QDBusConnection& connection) {
    const QString member = message.member();
    if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties") &&
        member == QLatin1String("Get")) {
        if (!m_offered || message.arguments().value(0).toString() != shortcutsInterface) {
            connection.send(message.createErrorReply(
                QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
                QStringLiteral("No such interface")));
            return true;
        }
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(uint32_t(1)))));
        return true;
    }
    if (message.interface() == QLatin1String("org.freedesktop.portal.Session") &&
        member == QLatin1String("Close")) {
        connection.send(message.createReply());
        return true;
    }
    if (!m_offered || message.interface() != QLatin1String(shortcutsInterface)) {
        return false;
    }
    if (member == QLatin1String("CreateSession")) {
        const QVariantMap options = mapOf(message.arguments().value(0));
        m_session = QStringLiteral("/org/freedesktop/portal/desktop/session/test/%1")
                        .arg(options.value(QStringLiteral("session_handle_token")).toString());
        respond(message, connection, 0, {{QStringLiteral("session_handle"), m_session}});
        return true;
    }
    if (member == QLatin1String("BindShortcuts")) {
        ++bindCalls;
        const auto shortcuts =
            qdbus_cast<QList<Shortcut>>(message.arguments().value(1).value<QDBusArgument>());
        asked.clear();
        QList<Shortcut> given;
        for (const Shortcut& shortcut : shortcuts) {
            const QVariant preferred = shortcut.details.value(QStringLiteral("preferred_trigger"));
            asked.insert(shortcut.id, preferred);
            given.push_back({shortcut.id,
                             {{QStringLiteral("description"),
                               shortcut.details.value(QStringLiteral("description"))},
                              {QStringLiteral("trigger_description"),
                               triggers.value(shortcut.id, preferred)}}});
        }
        QVariantMap results;
        if (bindResponse == 0) {
            results.insert(QStringLiteral("shortcuts"), QVariant::fromValue(given));
        }
        respond(message, connection, bindResponse, results);
        return true;
    }
    return false;
}

void ScriptedShortcutsPortal::activate(const QString& id) {
    QDBusMessage activated = QDBusMessage::createSignal(QString::fromLatin1(portalPath),
                                                        QString::fromLatin1(shortcutsInterface),
                                                        QStringLiteral("Activated"));
    activated << QVariant::fromValue(QDBusObjectPath(m_session)) << id << qulonglong(1)
              << QVariantMap();
    m_service->send(activated);
}

} // namespace quillet::test
