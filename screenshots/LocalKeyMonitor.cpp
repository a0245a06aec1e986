/*
 * Filters the application's key events and reports them as three flags: Alt held, another modifier
 * held, and an ordinary key pressed. Modifier presses and releases update the two sets of held
 * keys first, so each report describes the state after the event. Events are never swallowed.
 */
#include "LocalKeyMonitor.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

namespace quillet {

namespace {

enum class Role { key, ignoredModifier, otherModifier, alt };

Role roleOf(int key) {
    switch (key) {
    case Qt::Key_Alt:
        return Role::alt;
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return Role::otherModifier;
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_AltGr:
    case Qt::Key_Mode_switch:
        return Role::ignoredModifier;
    default:
        return Role::key;
    }
}

} // namespace

LocalKeyMonitor::LocalKeyMonitor(QObject* parent)
    : KeyWatcher(parent) {
    QCoreApplication::instance()->installEventFilter(this);
    // Keys released while no window of ours has the focus never reach us.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
            // A null window means that no window of the application has the focus; a modifier
            // remembered past this point could seem held forever.
            if (!window) {
                m_alt.clear();
                m_others.clear();
            }
        });
    }
}

LocalKeyMonitor::~LocalKeyMonitor() {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->removeEventFilter(this);
    }
}

bool LocalKeyMonitor::eventFilter(QObject* watched, QEvent* event) {
    const bool pressed = event->type() == QEvent::KeyPress;
    if (!pressed && event->type() != QEvent::KeyRelease) {
        return false;
    }
    // Qt hands each key to the window first and then on to the item or
    // widget with the focus: the window's copy alone is the key itself.
    if (!watched->isWindowType() || !event->spontaneous()) {
        return false;
    }
    const auto* key = static_cast<const QKeyEvent*>(event);
    const Role role = roleOf(key->key());
    if (role == Role::key) {
        // Only presses of ordinary keys are reported, auto-repeats included; their releases are
        // not.
        if (pressed) {
            emit keyEvent({!m_alt.isEmpty(), !m_others.isEmpty(), true});
        }
        return false;
    }
    if (key->isAutoRepeat()) {
        return false;
    }
    // Scan codes tell the left and right Shift apart, so letting go of one leaves the other held.
    // The top bit marks the fallback key codes, to keep them from matching a small scan code.
    const quint32 id =
        key->nativeScanCode() != 0 ? key->nativeScanCode() : quint32(key->key()) | 0x80000000u;
    if (role != Role::ignoredModifier) {
        QSet<quint32>& held = role == Role::alt ? m_alt : m_others;
        if (pressed) {
            held.insert(id);
        } else {
            held.remove(id);
        }
    }
    // Ignored modifiers such as Caps Lock leave both sets alone but still cause a report.
    emit keyEvent({!m_alt.isEmpty(), !m_others.isEmpty(), false});
    return false;
}

} // namespace quillet
