#include "X11GlobalShortcuts.h"

#include <QPointer>
#include <QSocketNotifier>
#include <algorithm>

namespace quillet::x11 {

namespace {

constexpr uint32_t numLockKeysym = 0xff7f;
// Longer than any auto-repeat interval, shorter than two deliberate presses.
constexpr uint32_t repeatGapMs = 150;

// The X keysym a Qt key is typed with; none for keys without one here.
std::optional<uint32_t> keysymFor(Qt::Key key) {
    const int code = int(key);
    if (code >= Qt::Key_A && code <= Qt::Key_Z) {
        return uint32_t(code - Qt::Key_A + 'a');
    }
    // Latin-1 keys are their own keysyms.
    if (code >= 0x20 && code <= 0xff) {
        return uint32_t(code);
    }
    if (code >= Qt::Key_F1 && code <= Qt::Key_F35) {
        return uint32_t(0xffbe + (code - Qt::Key_F1));
    }
    struct Named {
        Qt::Key key;
        uint32_t keysym;
    };
    static constexpr Named named[] = {
        {Qt::Key_Print, 0xff61},  {Qt::Key_Pause, 0xff13},      {Qt::Key_Return, 0xff0d},
        {Qt::Key_Enter, 0xff8d},  {Qt::Key_Tab, 0xff09},        {Qt::Key_Backspace, 0xff08},
        {Qt::Key_Insert, 0xff63}, {Qt::Key_Delete, 0xffff},     {Qt::Key_Home, 0xff50},
        {Qt::Key_End, 0xff57},    {Qt::Key_PageUp, 0xff55},     {Qt::Key_PageDown, 0xff56},
        {Qt::Key_Left, 0xff51},   {Qt::Key_Up, 0xff52},         {Qt::Key_Right, 0xff53},
        {Qt::Key_Down, 0xff54},   {Qt::Key_ScrollLock, 0xff14},
    };
    for (const Named& n : named) {
        if (n.key == key) {
            return n.keysym;
        }
    }
    return std::nullopt;
}

uint16_t modifierMask(Qt::KeyboardModifiers modifiers) {
    uint16_t mask = 0;
    if (modifiers & Qt::ShiftModifier) {
        mask |= XCB_MOD_MASK_SHIFT;
    }
    if (modifiers & Qt::ControlModifier) {
        mask |= XCB_MOD_MASK_CONTROL;
    }
    if (modifiers & Qt::AltModifier) {
        mask |= XCB_MOD_MASK_1;
    }
    if (modifiers & Qt::MetaModifier) {
        mask |= XCB_MOD_MASK_4;
    }
    return mask;
}

constexpr size_t indexOf(ShortcutAction action) {
    return size_t(action);
}

} // namespace

X11GlobalShortcuts::X11GlobalShortcuts(const QByteArray& display, QObject* parent)
    : GlobalShortcuts(parent) {
    try {
        m_connection = X11Connection::open(display);
    } catch (const Error&) {
        return;
    }
    readMapping();
    m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_connection->get()),
                                                   QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &X11GlobalShortcuts::readEvents);
}

X11GlobalShortcuts::~X11GlobalShortcuts() {
    if (m_connection) {
        for (Binding& binding : m_bindings) {
            ungrab(binding);
        }
        m_connection->flush();
    }
}

void X11GlobalShortcuts::bind(ShortcutAction action, QKeyCombination combination) {
    Binding& binding = m_bindings[indexOf(action)];
    ungrab(binding);
    binding.combination = combination;
    grab(binding);
    emit stateChanged(action);
}

ShortcutState X11GlobalShortcuts::state(ShortcutAction action) const {
    return m_bindings[indexOf(action)].state;
}

void X11GlobalShortcuts::readMapping() {
    xcb_connection_t* c = m_connection->get();
    const xcb_setup_t* setup = xcb_get_setup(c);
    m_firstKeycode = setup->min_keycode;
    const uint8_t count = uint8_t(setup->max_keycode - setup->min_keycode + 1);
    XcbReply<xcb_get_keyboard_mapping_reply_t> keyboard(xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, m_firstKeycode, count), nullptr));
    m_keysyms.clear();
    m_keysymsPerKeycode = 0;
    if (keyboard) {
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(keyboard.get());
        m_keysyms.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(keyboard.get()));
        m_keysymsPerKeycode = keyboard->keysyms_per_keycode;
    }
    // Num Lock is whichever modifier row holds its key (Mod2 almost always).
    m_numLockMask = 0;
    const std::optional<uint8_t> numLock = [&]() -> std::optional<uint8_t> {
        for (size_t i = 0; i < m_keysyms.size(); ++i) {
            if (m_keysyms[i] == numLockKeysym && m_keysymsPerKeycode > 0) {
                return uint8_t(m_firstKeycode + i / size_t(m_keysymsPerKeycode));
            }
        }
        return std::nullopt;
    }();
    XcbReply<xcb_get_modifier_mapping_reply_t> modifiers(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
    if (modifiers && numLock) {
        const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(modifiers.get());
        const int perModifier = modifiers->keycodes_per_modifier;
        for (int row = 0; row < 8; ++row) {
            for (int i = 0; i < perModifier; ++i) {
                if (keycodes[row * perModifier + i] == *numLock) {
                    m_numLockMask = uint16_t(1U << row);
                }
            }
        }
    }
}

std::optional<uint8_t> X11GlobalShortcuts::keycodeFor(Qt::Key key) const {
    const std::optional<uint32_t> keysym = keysymFor(key);
    if (!keysym || m_keysymsPerKeycode == 0) {
        return std::nullopt;
    }
    // The first keycode that types it, on any level.
    for (size_t i = 0; i < m_keysyms.size(); ++i) {
        if (m_keysyms[i] == *keysym) {
            return uint8_t(m_firstKeycode + i / size_t(m_keysymsPerKeycode));
        }
    }
    return std::nullopt;
}

std::vector<uint16_t> X11GlobalShortcuts::lockVariants() const {
    std::vector<uint16_t> variants{0, XCB_MOD_MASK_LOCK};
    if (m_numLockMask != 0) {
        variants.push_back(m_numLockMask);
        variants.push_back(uint16_t(m_numLockMask | XCB_MOD_MASK_LOCK));
    }
    return variants;
}

void X11GlobalShortcuts::grab(Binding& binding) {
    binding.state = {};
    if (binding.combination.key() == Qt::Key(0) || binding.combination.key() == Qt::Key_unknown) {
        return;
    }
    if (!m_connection || m_connection->hasError()) {
        return;
    }
    const std::optional<uint8_t> keycode = keycodeFor(binding.combination.key());
    if (!keycode) {
        // A key this keyboard cannot type cannot be pressed either.
        binding.state.kind = ShortcutState::Kind::taken;
        return;
    }
    xcb_connection_t* c = m_connection->get();
    const uint16_t modifiers = modifierMask(binding.combination.keyboardModifiers());
    std::vector<xcb_void_cookie_t> cookies;
    for (uint16_t variant : lockVariants()) {
        cookies.push_back(xcb_grab_key_checked(c, 1, m_connection->root(),
                                               uint16_t(modifiers | variant), *keycode,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    bool refused = false;
    for (xcb_void_cookie_t cookie : cookies) {
        if (XcbReply<xcb_generic_error_t> error{xcb_request_check(c, cookie)}) {
            refused = true;
        }
    }
    binding.keycode = keycode;
    binding.modifiers = modifiers;
    if (refused) {
        // Whatever variants were had go back: a key that works only with Num
        // Lock off is worse than one reported taken.
        ungrab(binding);
        binding.state.kind = ShortcutState::Kind::taken;
        return;
    }
    binding.state.kind = ShortcutState::Kind::bound;
}

void X11GlobalShortcuts::ungrab(Binding& binding) {
    if (!binding.keycode || !m_connection) {
        return;
    }
    xcb_connection_t* c = m_connection->get();
    for (uint16_t variant : lockVariants()) {
        // Ungrabbing a grab another client holds does nothing to it.
        xcb_ungrab_key(c, *binding.keycode, m_connection->root(),
                       uint16_t(binding.modifiers | variant));
    }
    m_connection->flush();
    binding.keycode.reset();
    binding.state = {};
}

void X11GlobalShortcuts::readEvents() {
    xcb_connection_t* c = m_connection->get();
    std::vector<XcbReply<xcb_generic_event_t>> events;
    while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
        events.push_back(std::move(event));
    }
    const QPointer<X11GlobalShortcuts> alive(this);
    for (size_t i = 0; i < events.size(); ++i) {
        const uint8_t type = events[i]->response_type & 0x7F;
        if (type == XCB_MAPPING_NOTIFY) {
            const auto* mapping =
                reinterpret_cast<const xcb_mapping_notify_event_t*>(events[i].get());
            if (mapping->request == XCB_MAPPING_POINTER) {
                continue;
            }
            for (Binding& binding : m_bindings) {
                ungrab(binding);
            }
            readMapping();
            for (size_t a = 0; a < m_bindings.size(); ++a) {
                grab(m_bindings[a]);
                emit stateChanged(shortcutActions[a]);
                if (!alive) {
                    return;
                }
            }
            continue;
        }
        if (type == XCB_KEY_RELEASE && i + 1 < events.size() &&
            (events[i + 1]->response_type & 0x7F) == XCB_KEY_PRESS) {
            // Auto-repeat sends a release and a press at the same instant: a
            // key held down does its action once.
            const auto* release = reinterpret_cast<const xcb_key_release_event_t*>(events[i].get());
            const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(events[i + 1].get());
            if (release->detail == press->detail && release->time == press->time) {
                ++i;
            }
            continue;
        }
        if (type != XCB_KEY_PRESS) {
            continue;
        }
        const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(events[i].get());
        const uint16_t held = press->state & uint16_t(~(XCB_MOD_MASK_LOCK | m_numLockMask)) & 0xff;
        for (size_t a = 0; a < m_bindings.size(); ++a) {
            const Binding& binding = m_bindings[a];
            if (binding.state.kind == ShortcutState::Kind::bound &&
                binding.keycode == press->detail && binding.modifiers == held) {
                // With the keyboard given back its release goes elsewhere, so
                // a key held down repeats as presses alone: one that follows
                // the last closely is that key still held.
                const bool repeat = m_lastPress[a] && press->time - *m_lastPress[a] < repeatGapMs;
                m_lastPress[a] = press->time;
                if (repeat) {
                    break;
                }
                // The press made the grab active: the whole keyboard is ours
                // until the key is released. It goes back at once, so what
                // the key starts (the picker, the area selection) can take it.
                xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
                m_connection->flush();
                emit activated(shortcutActions[a]);
                if (!alive) {
                    return;
                }
                break;
            }
        }
    }
    if (m_connection->hasError()) {
        m_notifier->setEnabled(false);
    }
}

} // namespace quillet::x11
