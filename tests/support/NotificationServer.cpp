/*
 * Puts a notification service and a file manager on the session bus and records what clients ask
 * of them. The public slots of the two adaptors are the D-Bus methods; they pass their arguments
 * to the NotificationServer, which stores them and emits a local Qt signal. In the other
 * direction, invokeAction and close build bus signals through emitSignal instead of emitting the
 * adaptors' own. The constructor exports the objects and takes the names, and the destructor
 * undoes both.
 */
#include "NotificationServer.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QUuid>

namespace quillet::test {

namespace {

const QString notificationsName = QStringLiteral("org.freedesktop.Notifications");
const QString notificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString fileManagerName = QStringLiteral("org.freedesktop.FileManager1");
const QString fileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");

// The "image-data" hint, (iiibiiay), as a picture.
QImage readImage(const QVariant& value) {
    const QDBusArgument argument = value.value<QDBusArgument>();
    int width = 0;
    int height = 0;
    int rowStride = 0;
    bool hasAlpha = false;
    int bitsPerSample = 0;
    int channels = 0;
    QByteArray data;
    argument.beginStructure();
    // The fields must be read in exactly the order of the D-Bus structure.
    argument >> width >> height >> rowStride >> hasAlpha >> bitsPerSample >> channels >> data;
    argument.endStructure();
    // The last row needs no padding: 10 by 3 RGB pixels with a stride of 32 need 32 * 2 + 30 = 94
    // bytes, not 96. A picture that fails these checks comes back as a null image.
    if (bitsPerSample != 8 || (channels != 3 && channels != 4) || width <= 0 || height <= 0 ||
        data.size() < qsizetype(rowStride) * (height - 1) + width * channels) {
        return {};
    }
    const QImage view(reinterpret_cast<const uchar*>(data.constData()), width, height, rowStride,
                      channels == 4 ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    // The view only borrows the bytes of `data`, which go away on return, so the result needs its
    // own copy.
    QImage image = view.copy();
    // Kept only for the checks: a server that got both would show one.
    image.setText(QStringLiteral("hasAlpha"), hasAlpha ? "true" : "false");
    return image;
}

} // namespace

// Slot names and parameter types form the D-Bus signatures, so renaming or retyping a slot changes
// what clients can call.
class NotificationsAdaptor : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit NotificationsAdaptor(NotificationServer& server)
        : m_server(server) {}

public slots:
    QStringList GetCapabilities() { return m_server.capabilities(); }
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int expireTimeout) {
        ReceivedNotification notification;
        notification.appName = appName;
        notification.replacesId = replacesId;
        notification.appIcon = appIcon;
        notification.summary = summary;
        notification.body = body;
        notification.actions = actions;
        notification.hints = hints;
        if (notification.hints.contains(QStringLiteral("image-data"))) {
            // take() removes the hint while reading it, so the raw pixels do not stay in `hints`,
            // even when the picture is rejected.
            notification.image = readImage(notification.hints.take(QStringLiteral("image-data")));
        }
        notification.expireTimeout = expireTimeout;
        return m_server.notify(std::move(notification));
    }
    void CloseNotification(uint id) { m_server.close(id); }
    // The return value and the three reference parameters become four reply values, in the order
    // name, vendor, version, specification version.
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
        vendor = QStringLiteral("Quillet tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("notification-fixture");
    }

signals:
    void ActionInvoked(uint id, const QString& key);
    void NotificationClosed(uint id, uint reason);

private:
    NotificationServer& m_server;
};

class FileManagerAdaptor : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    explicit FileManagerAdaptor(NotificationServer& server)
        : m_server(server) {}

public slots:
    // The unnamed string is part of the method's signature and must stay. ShowFolders fills the
    // same list, so revealed() does not tell the two calls apart.
    void ShowItems(const QStringList& uris, const QString&) { m_server.showItems(uris); }
    void ShowFolders(const QStringList& uris, const QString&) { m_server.showItems(uris); }

private:
    NotificationServer& m_server;
};

// The random name gives this object a connection of its own, since connectToBus returns the
// existing connection when a name is reused.
NotificationServer::NotificationServer(QStringList capabilities, QObject* parent)
    : QObject(parent)
    , m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                          QStringLiteral("quillet-notification-fixture-") +
                                              QUuid::createUuid().toString()))
    , m_capabilities(std::move(capabilities)) {
    if (!m_bus.isConnected()) {
        return;
    }
    auto notifications = std::make_unique<NotificationsAdaptor>(*this);
    auto fileManager = std::make_unique<FileManagerAdaptor>(*this);
    const auto exported = QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals;
    // Objects are exported before the names are taken, so a client that sees a name also finds its
    // object. The chain stops at the first failure and leaves registered() false.
    m_registered = m_bus.registerObject(notificationsPath, notifications.get(), exported) &&
                   m_bus.registerObject(fileManagerPath, fileManager.get(), exported) &&
                   m_bus.registerService(notificationsName) &&
                   m_bus.registerService(fileManagerName);
    // registerObject does not take ownership; this list keeps the adaptors alive.
    m_adaptors.push_back(std::move(notifications));
    m_adaptors.push_back(std::move(fileManager));
}

// Runs before the members are destroyed, so the bus lets go of the adaptors while they still
// exist.
NotificationServer::~NotificationServer() {
    if (m_bus.isConnected()) {
        m_bus.unregisterService(notificationsName);
        m_bus.unregisterService(fileManagerName);
        m_bus.unregisterObject(notificationsPath);
        m_bus.unregisterObject(fileManagerPath);
        QDBusConnection::disconnectFromBus(m_bus.name());
    }
}

uint NotificationServer::notify(ReceivedNotification notification) {
    // A replacement keeps its id but is added as a new entry. Calls replacing 0, 1 and 0 get the
    // ids 1, 1 and 2 and leave three entries.
    notification.id = notification.replacesId ? notification.replacesId : m_nextId++;
    const uint id = notification.id;
    m_notifications.push_back(std::move(notification));
    emit notified();
    return id;
}

void NotificationServer::invokeAction(uint id, const QString& key) {
    emitSignal(QStringLiteral("ActionInvoked"), {id, key});
}

void NotificationServer::close(uint id) {
    // Reason 2 means dismissed by the user. The suffix matters: the signal carries unsigned
    // values, and a plain 2 would be sent as a signed one. The stored entry stays in
    // notifications().
    emitSignal(QStringLiteral("NotificationClosed"), {id, 2u});
}

void NotificationServer::emitSignal(const QString& name, const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createSignal(notificationsPath, notificationsName, name);
    message.setArguments(arguments);
    m_bus.send(message);
}

} // namespace quillet::test

#include "NotificationServer.moc"
