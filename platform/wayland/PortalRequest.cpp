#include "PortalRequest.h"

#include "base/Continuation.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QRandomGenerator>

namespace quillet::wayland {

namespace {

constexpr const char* requestInterface = "org.freedesktop.portal.Request";

// The unique bus name loses its colon and its dots become underscores: ":1.42" with token
// "quillet7_0" gives a path ending in "1_42/quillet7_0".
QString requestPath(const QDBusConnection& bus, const QString& token) {
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

} // namespace

// Waits for the Response of one request object, and lets it go on the bus
// once answered. Lives on the main thread; deletes itself when done.
class PortalRequestWaiter final : public QObject {
    Q_OBJECT
public:
    PortalRequestWaiter(QDBusConnection bus, Resumer<PortalResponse> resumer)
        : m_bus(std::move(bus))
        , m_resumer(std::move(resumer)) {}

    // The same path returns early, so a Response is not connected, and so delivered, twice. A
    // different path replaces the old one.
    bool listen(const QString& path) {
        if (path == m_path) {
            return true;
        }
        unlisten();
        m_path = path;
        return m_bus.connect(QString::fromLatin1(portalService), m_path,
                             QString::fromLatin1(requestInterface), QStringLiteral("Response"),
                             this, SLOT(response(uint, QVariantMap)));
    }

    void failed(const Error& error) {
        m_resumer.fail(error);
        finish();
    }

public slots:
    void response(uint code, const QVariantMap& results) {
        m_resumer.resume(PortalResponse{code, results});
        finish();
    }

private:
    void unlisten() {
        if (!m_path.isEmpty()) {
            m_bus.disconnect(QString::fromLatin1(portalService), m_path,
                             QString::fromLatin1(requestInterface), QStringLiteral("Response"),
                             this, SLOT(response(uint, QVariantMap)));
        }
    }
    // deleteLater() rather than delete, because this runs inside a slot or callback of the waiter
    // itself.
    void finish() {
        unlisten();
        m_path.clear();
        deleteLater();
    }

    QDBusConnection m_bus;
    Resumer<PortalResponse> m_resumer;
    QString m_path;
};

// The counter keeps tokens distinct within the process. Only letters, digits and an underscore are
// used, as the token becomes part of an object path.
QString newPortalToken() {
    static QAtomicInteger<quint32> counter;
    return QStringLiteral("quillet%1_%2")
        .arg(QRandomGenerator::global()->generate())
        .arg(counter.fetchAndAddRelaxed(1));
}

Error portalError(const QString& description) {
    return Error(QStringLiteral("DesktopPortal"), 1, description);
}

Task<PortalResponse> requestPortal(QDBusConnection bus, QString interface, QString method,
                                   QVariantList arguments, QVariantMap options) {
    if (!bus.isConnected()) {
        throw portalError(QCoreApplication::translate(
            "PortalRequest", "There is no session bus to reach the desktop portal."));
    }
    const QString token = newPortalToken();
    options.insert(QStringLiteral("handle_token"), token);
    arguments.append(options);
    co_return co_await withContinuation<PortalResponse>([&](Resumer<PortalResponse> resumer) {
        auto* waiter = new PortalRequestWaiter(bus, std::move(resumer));
        waiter->listen(requestPath(bus, token));
        QDBusMessage call = QDBusMessage::createMethodCall(
            QString::fromLatin1(portalService), QString::fromLatin1(portalPath), interface, method);
        call.setArguments(arguments);
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 120000), waiter);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, waiter, [waiter, watcher] {
            watcher->deleteLater();
            QDBusPendingReply<QDBusObjectPath> reply = *watcher;
            if (reply.isError()) {
                waiter->failed(portalError(reply.error().message()));
                return;
            }
            // Older portals chose the path themselves.
            waiter->listen(reply.value().path());
        });
    });
}

} // namespace quillet::wayland

#include "PortalRequest.moc"
