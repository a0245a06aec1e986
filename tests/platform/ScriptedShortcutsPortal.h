#pragma once

// A scripted org.freedesktop.portal.GlobalShortcuts on a private bus: a
// dbus-daemon of the test's own and a service on it that answers as the
// script says, as a desktop that offers global shortcuts would.

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStringList>
#include <QVariantMap>
#include <memory>

namespace quillet::test {

class ScriptedShortcutsPortal final : public QDBusVirtualObject {
    Q_OBJECT
public:
    // `offered` false: the portal runs but has no GlobalShortcuts (GNOME 43).
    explicit ScriptedShortcutsPortal(bool offered = true);
    ~ScriptedShortcutsPortal() override;

    bool ok() const { return m_ok; }
    QDBusConnection clientBus() const { return *m_client; }

    // BindShortcuts's response code: 0 binds, 1 is the user's cancel.
    uint32_t bindResponse = 0;
    // What the desktop says triggers each id it binds; the preferred
    // trigger where the script says nothing.
    QVariantMap triggers;
    // What the last BindShortcuts asked for, id to its preferred trigger.
    QVariantMap asked;
    int bindCalls = 0;

    // The user pressed the shortcut with that id.
    void activate(const QString& id);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    void respond(const QDBusMessage& call, const QDBusConnection& connection, uint32_t code,
                 const QVariantMap& results);

    bool m_offered;
    QProcess m_daemon;
    bool m_ok = false;
    QString m_session;
    std::unique_ptr<QDBusConnection> m_service;
    std::unique_ptr<QDBusConnection> m_client;
};

} // namespace quillet::test
