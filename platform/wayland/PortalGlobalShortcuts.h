#pragma once

#include "capture/GlobalShortcuts.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QVariantMap>
#include <array>

namespace quillet::wayland {

// System-wide keys through the desktop portal's GlobalShortcuts, where the
// desktop offers it (KDE Plasma, newer GNOME): one session for the life of
// the object, every key bound in it at once, the desktop choosing (and
// perhaps asking the user) what triggers each. Where the portal has no such
// interface, every key is manual: the user binds the action's command in the
// desktop's keyboard settings. Main thread.
class PortalGlobalShortcuts final : public GlobalShortcuts {
    Q_OBJECT
public:
    explicit PortalGlobalShortcuts(QDBusConnection bus, QObject* parent = nullptr);
    ~PortalGlobalShortcuts() override;

    void bind(ShortcutAction action, QKeyCombination combination) override;
    ShortcutState state(ShortcutAction action) const override;

    // The trigger the portal is asked to prefer for a combination, in the
    // portal's trigger notation ("CTRL+ALT+r").
    static QString preferredTrigger(QKeyCombination combination);

private slots:
    void shortcutActivated(const QDBusObjectPath& session, const QString& id, qulonglong timestamp,
                           const QVariantMap& options);

private:
    enum class Portal { asking, absent, present };

    void askForPortal();
    void createSession();
    // Sends every key asked for in one BindShortcuts; a change while one is
    // under way is sent once it is answered.
    void bindAll();
    void setState(size_t index, ShortcutState state);

    QDBusConnection m_bus;
    Portal m_portal = Portal::asking;
    QString m_session;
    bool m_binding = false;
    bool m_bindAgain = false;
    std::array<QKeyCombination, shortcutActions.size()> m_combinations{};
    std::array<ShortcutState, shortcutActions.size()> m_states{};
};

} // namespace quillet::wayland
