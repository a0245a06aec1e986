#include "PortalGlobalShortcuts.h"

#include "PortalRequest.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QKeySequence>

namespace quillet::wayland {

namespace {

constexpr const char* shortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";

// One entry of the portal's a(sa{sv}): an id and its details.
struct PortalShortcut {
    QString id;
    QVariantMap details;
};

QDBusArgument& operator<<(QDBusArgument& arg, const PortalShortcut& shortcut) {
    arg.beginStructure();
    arg << shortcut.id << shortcut.details;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, PortalShortcut& shortcut) {
    arg.beginStructure();
    arg >> shortcut.id >> shortcut.details;
    arg.endStructure();
    return arg;
}

// The id each action is known by in the session; the desktop shows it
// beside the description.
QString idOf(ShortcutAction action) {
    switch (action) {
    case ShortcutAction::toggleRecord:
        return QStringLiteral("toggle-record");
    case ShortcutAction::togglePause:
        return QStringLiteral("toggle-pause");
    case ShortcutAction::screenshotArea:
        return QStringLiteral("screenshot-area");
    }
    return {};
}

QString descriptionOf(ShortcutAction action) {
    switch (action) {
    case ShortcutAction::toggleRecord:
        return QCoreApplication::translate("PortalGlobalShortcuts", "Start or stop recording");
    case ShortcutAction::togglePause:
        return QCoreApplication::translate("PortalGlobalShortcuts", "Pause or resume");
    case ShortcutAction::screenshotArea:
        return QCoreApplication::translate("PortalGlobalShortcuts", "Screenshot of an area");
    }
    return {};
}

bool isNone(QKeyCombination combination) {
    return combination.key() == Qt::Key(0) || combination.key() == Qt::Key_unknown;
}

} // namespace
} // namespace quillet::wayland

Q_DECLARE_METATYPE(quillet::wayland::PortalShortcut)

namespace quillet::wayland {

PortalGlobalShortcuts::PortalGlobalShortcuts(QDBusConnection bus, QObject* parent)
    : GlobalShortcuts(parent)
    , m_bus(std::move(bus)) {
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    askForPortal();
}

PortalGlobalShortcuts::~PortalGlobalShortcuts() {
    if (!m_session.isEmpty()) {
        m_bus.call(QDBusMessage::createMethodCall(QString::fromLatin1(portalService), m_session,
                                                  QStringLiteral("org.freedesktop.portal.Session"),
                                                  QStringLiteral("Close")),
                   QDBus::NoBlock);
    }
}

QString PortalGlobalShortcuts::preferredTrigger(QKeyCombination combination) {
    if (isNone(combination)) {
        return {};
    }
    QStringList parts;
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    if (modifiers & Qt::ShiftModifier) {
        parts << QStringLiteral("SHIFT");
    }
    if (modifiers & Qt::ControlModifier) {
        parts << QStringLiteral("CTRL");
    }
    if (modifiers & Qt::AltModifier) {
        parts << QStringLiteral("ALT");
    }
    if (modifiers & Qt::MetaModifier) {
        parts << QStringLiteral("LOGO");
    }
    const int key = int(combination.key());
    // Keys by their keysym names: letters lower case, the rest as Qt names
    // them where the two agree (F5, Print, Home).
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        parts << QString(QChar(key - Qt::Key_A + 'a'));
    } else {
        parts << QKeySequence(combination.key()).toString(QKeySequence::PortableText);
    }
    return parts.join(QLatin1Char('+'));
}

void PortalGlobalShortcuts::bind(ShortcutAction action, QKeyCombination combination) {
    const size_t index = size_t(action);
    m_combinations[index] = combination;
    switch (m_portal) {
    case Portal::absent:
        setState(
            index,
            {isNone(combination) ? ShortcutState::Kind::off : ShortcutState::Kind::manual, {}});
        return;
    case Portal::asking:
        setState(
            index,
            {isNone(combination) ? ShortcutState::Kind::off : ShortcutState::Kind::pending, {}});
        return;
    case Portal::present:
        if (!isNone(combination)) {
            setState(index, {ShortcutState::Kind::pending, {}});
        }
        bindAll();
        return;
    }
}

ShortcutState PortalGlobalShortcuts::state(ShortcutAction action) const {
    return m_states[size_t(action)];
}

void PortalGlobalShortcuts::setState(size_t index, ShortcutState state) {
    if (m_states[index] == state) {
        return;
    }
    m_states[index] = state;
    emit stateChanged(shortcutActions[index]);
}

void PortalGlobalShortcuts::askForPortal() {
    QDBusMessage get = QDBusMessage::createMethodCall(
        QString::fromLatin1(portalService), QString::fromLatin1(portalPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QString::fromLatin1(shortcutsInterface) << QStringLiteral("version");
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(get, 10000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        if (QDBusPendingReply<QDBusVariant>(*watcher).isError()) {
            // No portal, or one without the interface (GNOME 43).
            m_portal = Portal::absent;
            for (size_t i = 0; i < m_combinations.size(); ++i) {
                bind(shortcutActions[i], m_combinations[i]);
            }
            return;
        }
        createSession();
    });
}

void PortalGlobalShortcuts::createSession() {
    [](PortalGlobalShortcuts* self) -> Task<void> {
        PortalResponse created;
        try {
            created = co_await requestPortal(
                self->m_bus, QString::fromLatin1(shortcutsInterface),
                QStringLiteral("CreateSession"), {},
                {{QStringLiteral("session_handle_token"), newPortalToken()}});
        } catch (const Error&) {
            created.code = 2;
        }
        const QString session = created.results.value(QStringLiteral("session_handle")).toString();
        if (created.code != 0 || session.isEmpty()) {
            self->m_portal = Portal::absent;
        } else {
            self->m_portal = Portal::present;
            self->m_session = session;
            self->m_bus.connect(
                QString::fromLatin1(portalService), QString::fromLatin1(portalPath),
                QString::fromLatin1(shortcutsInterface), QStringLiteral("Activated"), self,
                SLOT(shortcutActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
        }
        for (size_t i = 0; i < self->m_combinations.size(); ++i) {
            if (self->m_portal == Portal::absent) {
                self->bind(shortcutActions[i], self->m_combinations[i]);
            }
        }
        if (self->m_portal == Portal::present) {
            self->bindAll();
        }
    }(this)
                                           .start(this);
}

void PortalGlobalShortcuts::bindAll() {
    if (m_binding) {
        m_bindAgain = true;
        return;
    }
    m_binding = true;
    [](PortalGlobalShortcuts* self) -> Task<void> {
        do {
            self->m_bindAgain = false;
            QList<PortalShortcut> shortcuts;
            const auto asked = self->m_combinations;
            for (size_t i = 0; i < asked.size(); ++i) {
                if (isNone(asked[i])) {
                    self->setState(i, {});
                    continue;
                }
                shortcuts.push_back(
                    {idOf(shortcutActions[i]),
                     {{QStringLiteral("description"), descriptionOf(shortcutActions[i])},
                      {QStringLiteral("preferred_trigger"), preferredTrigger(asked[i])}}});
            }
            PortalResponse bound;
            try {
                bound =
                    co_await requestPortal(self->m_bus, QString::fromLatin1(shortcutsInterface),
                                           QStringLiteral("BindShortcuts"),
                                           {QVariant::fromValue(QDBusObjectPath(self->m_session)),
                                            QVariant::fromValue(shortcuts), QString()},
                                           {});
            } catch (const Error&) {
                bound.code = 2;
            }
            QList<PortalShortcut> given;
            if (const QVariant value = bound.results.value(QStringLiteral("shortcuts"));
                value.canConvert<QDBusArgument>()) {
                given = qdbus_cast<QList<PortalShortcut>>(value.value<QDBusArgument>());
            }
            if (self->m_bindAgain) {
                continue;
            }
            for (size_t i = 0; i < asked.size(); ++i) {
                if (isNone(asked[i])) {
                    continue;
                }
                const QString id = idOf(shortcutActions[i]);
                const auto found =
                    std::find_if(given.begin(), given.end(),
                                 [&](const PortalShortcut& s) { return s.id == id; });
                if (bound.code != 0 || found == given.end()) {
                    // Declined in the desktop's dialog, or left unbound there.
                    self->setState(i, {ShortcutState::Kind::off, {}});
                } else {
                    self->setState(
                        i,
                        {ShortcutState::Kind::bound,
                         found->details.value(QStringLiteral("trigger_description")).toString()});
                }
            }
        } while (self->m_bindAgain);
        self->m_binding = false;
    }(this)
                                           .start(this);
}

void PortalGlobalShortcuts::shortcutActivated(const QDBusObjectPath& session, const QString& id,
                                              qulonglong, const QVariantMap&) {
    if (session.path() != m_session) {
        return;
    }
    for (ShortcutAction action : shortcutActions) {
        if (idOf(action) == id && m_states[size_t(action)].kind == ShortcutState::Kind::bound) {
            emit activated(action);
            return;
        }
    }
}

} // namespace quillet::wayland
