#pragma once

#include <QDBusConnection>
#include <QImage>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <vector>

namespace quillet::test {

// One Notify call as the server received it.
struct ReceivedNotification {
    uint id = 0;
    QString appName;
    uint replacesId = 0;
    QString appIcon;
    QString summary;
    QString body;
    QStringList actions;
    // The hints, with "image-data" taken out into `image`.
    QVariantMap hints;
    QImage image;
    int expireTimeout = 0;
};

// A small desktop on the session bus: a notification server
// (org.freedesktop.Notifications) and a file manager
// (org.freedesktop.FileManager1) that write down what they are asked, on a
// connection of their own, so the process under test talks to them through
// the bus as to real ones. Main thread only.
class NotificationServer : public QObject {
    Q_OBJECT
public:
    // `capabilities`: what GetCapabilities answers.
    explicit NotificationServer(QStringList capabilities = {QStringLiteral("actions"),
                                                            QStringLiteral("body")},
                                QObject* parent = nullptr);
    ~NotificationServer() override;

    // False when the names could not be taken (another server runs).
    bool registered() const { return m_registered; }

    const std::vector<ReceivedNotification>& notifications() const { return m_notifications; }
    // The items ShowItems was asked to show, one list per call.
    const std::vector<QStringList>& revealed() const { return m_revealed; }

    // As when the user clicks the action's button (a real server then
    // closes a notification that is not resident: close() does that).
    void invokeAction(uint id, const QString& key);
    // As when the user dismisses the notification.
    void close(uint id);

    // For the D-Bus adaptors.
    uint notify(ReceivedNotification notification);
    void showItems(const QStringList& uris) {
        m_revealed.push_back(uris);
        emit revealedItems();
    }
    QStringList capabilities() const { return m_capabilities; }

signals:
    void notified();
    void revealedItems();

private:
    void emitSignal(const QString& name, const QVariantList& arguments);

    QDBusConnection m_bus;
    QStringList m_capabilities;
    bool m_registered = false;
    uint m_nextId = 1;
    std::vector<ReceivedNotification> m_notifications;
    std::vector<QStringList> m_revealed;
    std::vector<std::unique_ptr<QObject>> m_adaptors;
};

} // namespace quillet::test
