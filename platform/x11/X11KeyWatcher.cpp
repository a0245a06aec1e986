/*
 * Turns raw XInput2 key events into keyEvent signals telling whether Alt or another modifier is
 * down and whether an ordinary key was pressed. The constructor connects, selects the events and
 * fills a table of roles by keycode; if connecting or selecting fails there is no notifier, and
 * active() is false. From then on the socket notifier drives readEvents(), which hands key events
 * to keyChanged() and rebuilds the table when the mapping changes. held() combines that table with
 * the set of keycodes now down.
 */
#include "X11KeyWatcher.h"

#include "X11RawInput.h"

#include <QPointer>
#include <QSocketNotifier>
#include <algorithm>
#include <xcb/xinput.h>

namespace quillet::x11 {

X11KeyWatcher::X11KeyWatcher(const QByteArray& display, QObject* parent)
    : KeyWatcher(parent) {
    try {
        m_connection = X11Connection::open(display);
    } catch (const Error&) {
        return;
    }
    std::optional<uint8_t> opcode =
        selectRawInput(*m_connection, XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS |
                                          XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE);
    if (!opcode) {
        return;
    }
    m_opcode = *opcode;
    readModifierMapping();
    xcb_connection_t* c = m_connection->get();
    m_notifier =
        std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &X11KeyWatcher::readEvents);
    // Events that came in with the replies above wait in XCB's queue, where
    // the socket notifier does not see them.
    QMetaObject::invokeMethod(this, &X11KeyWatcher::readEvents, Qt::QueuedConnection);
}

// Defined here, where QSocketNotifier is a complete type. Members go in reverse order, so the
// notifier stops watching the descriptor before the connection goes.
X11KeyWatcher::~X11KeyWatcher() = default;

bool X11KeyWatcher::active() const {
    return m_notifier && m_notifier->isEnabled();
}

void X11KeyWatcher::readModifierMapping() {
    xcb_connection_t* c = m_connection->get();
    XcbReply<xcb_get_modifier_mapping_reply_t> reply(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
    m_roles.fill(Role::key);
    if (!reply) {
        return;
    }
    const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(reply.get());
    const int perModifier = reply->keycodes_per_modifier;
    // One row of keycodes per modifier: Shift, Lock, Control, Mod1 to Mod5.
    constexpr std::array<Role, 8> rows = {
        Role::otherModifier,   Role::ignoredModifier, Role::otherModifier, Role::alt,
        Role::ignoredModifier, Role::ignoredModifier, Role::otherModifier, Role::ignoredModifier};
    for (size_t row = 0; row < rows.size(); ++row) {
        for (int i = 0; i < perModifier; ++i) {
            // Rows lie one after another: with 4 keycodes per modifier, Mod1 (row 3) has indices
            // 12 to 15. A zero marks an unused place.
            const xcb_keycode_t keycode = keycodes[row * size_t(perModifier) + size_t(i)];
            if (keycode != 0) {
                // The order of Role's values is their strength, so a keycode in both the Mod4 and
                // Mod1 rows becomes alt.
                m_roles[keycode] = std::max(m_roles[keycode], rows[row]);
            }
        }
    }
}

void X11KeyWatcher::readEvents() {
    if (!active()) {
        return;
    }
    xcb_connection_t* c = m_connection->get();
    const QPointer<X11KeyWatcher> alive(this);
    while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
        // The top bit only marks events sent by another client.
        const uint8_t type = event->response_type & 0x7F;
        if (type == XCB_MAPPING_NOTIFY) {
            const auto* mapping = reinterpret_cast<const xcb_mapping_notify_event_t*>(event.get());
            if (mapping->request != XCB_MAPPING_POINTER) {
                readModifierMapping();
            }
            continue;
        }
        if (type != XCB_GE_GENERIC) {
            continue;
        }
        const auto* ge = reinterpret_cast<const xcb_ge_generic_event_t*>(event.get());
        // Extensions share the generic event type, so the event number means something only
        // together with the opcode.
        if (ge->extension != m_opcode || (ge->event_type != XCB_INPUT_RAW_KEY_PRESS &&
                                          ge->event_type != XCB_INPUT_RAW_KEY_RELEASE)) {
            continue;
        }
        const auto* raw = reinterpret_cast<const xcb_input_raw_key_press_event_t*>(ge);
        keyChanged(raw->detail, ge->event_type == XCB_INPUT_RAW_KEY_PRESS);
        // Whoever heard the key may have let this watcher go.
        if (!alive) {
            return;
        }
    }
    if (m_connection->hasError()) {
        // Disabled before the signal, so active() is already false for whoever handles lost().
        m_notifier->setEnabled(false);
        emit lost();
    }
}

void X11KeyWatcher::keyChanged(uint32_t keycode, bool pressed) {
    if (keycode >= m_roles.size()) {
        return;
    }
    if (m_roles[keycode] == Role::key) {
        if (pressed) {
            emit keyEvent({held(Role::alt), held(Role::otherModifier), true});
        }
        return;
    }
    // Stored before the signal so that it counts this key: with nothing else held, pressing Shift
    // gives {false, true, false} and releasing it gives {false, false, false}.
    m_held.set(keycode, pressed);
    emit keyEvent({held(Role::alt), held(Role::otherModifier), false});
}

bool X11KeyWatcher::held(Role role) const {
    for (size_t keycode = 0; keycode < m_roles.size(); ++keycode) {
        if (m_held.test(keycode) && m_roles[keycode] == role) {
            return true;
        }
    }
    return false;
}

} // namespace quillet::x11
