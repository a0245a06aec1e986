#pragma once

// A scripted org.freedesktop.portal.ScreenCast on a private bus: a
// dbus-daemon of the test's own, and a service on it that answers as the
// script says, with a PipeWire remote to the desktop's real PipeWire.

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <memory>
#include <optional>

namespace quillet::test {

// What the scripted portal answers.
struct PortalScript {
    uint32_t cursorModes = 7;
    // Start's response code: 0 shares, 1 is the user's cancel, 2 a failure.
    uint32_t startResponse = 0;
    // SelectSources fails with this D-Bus error message when set.
    std::optional<QString> selectError;
    uint32_t node = 0;
    uint32_t sourceType = 1;
    std::optional<QSize> size;
};

class ScriptedPortal final : public QDBusVirtualObject {
    Q_OBJECT
public:
    ScriptedPortal();
    ~ScriptedPortal() override;

    // False when no dbus-daemon could be started.
    bool ok() const { return m_ok; }
    // The client side of the private bus.
    QDBusConnection clientBus() const;

    PortalScript script;
    // What the client asked for in SelectSources.
    QVariantMap selected;
    int sessionsClosed = 0;

    // The desktop ends the session (as "Stop sharing" in GNOME's top bar).
    void closeSession();

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    void respond(const QDBusMessage& call, const QDBusConnection& connection, uint32_t code,
                 const QVariantMap& results);

    QProcess m_daemon;
    QString m_address;
    bool m_ok = false;
    QString m_session;
    std::unique_ptr<QDBusConnection> m_service;
    std::unique_ptr<QDBusConnection> m_client;
};

} // namespace quillet::test
