#pragma once

#include "X11Connection.h"
#include "capture/GlobalShortcuts.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QSocketNotifier;

namespace quillet::x11 {

// System-wide keys on X11: a passive grab of each combination on the root
// window, over a connection of its own, in every variant of Num Lock and
// Caps Lock so the key works whichever is on. The server refuses a grab
// another client holds, and that combination is reported taken rather than
// half held. Grabs are made again when the keyboard mapping changes. A press
// that activates a grab gives the keyboard back at once. Main thread.
class X11GlobalShortcuts final : public GlobalShortcuts {
    Q_OBJECT
public:
    // `display` empty: $DISPLAY. Without an X server every bind is reported
    // as taken by nobody: the state stays off.
    explicit X11GlobalShortcuts(const QByteArray& display = {}, QObject* parent = nullptr);
    ~X11GlobalShortcuts() override;

    void bind(ShortcutAction action, QKeyCombination combination) override;
    ShortcutState state(ShortcutAction action) const override;

private:
    struct Binding {
        QKeyCombination combination;
        ShortcutState state;
        // What was grabbed, to let go of exactly that.
        std::optional<uint8_t> keycode;
        uint16_t modifiers = 0;
    };

    void readEvents();
    void readMapping();
    void grab(Binding& binding);
    void ungrab(Binding& binding);
    std::vector<uint16_t> lockVariants() const;
    std::optional<uint8_t> keycodeFor(Qt::Key key) const;

    std::unique_ptr<X11Connection> m_connection;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::array<Binding, shortcutActions.size()> m_bindings{};
    // The keysyms of every keycode, as the server maps them.
    std::vector<uint32_t> m_keysyms;
    uint8_t m_firstKeycode = 0;
    int m_keysymsPerKeycode = 0;
    uint16_t m_numLockMask = 0;
    // The server time of each binding's last press.
    std::array<std::optional<uint32_t>, shortcutActions.size()> m_lastPress{};
};

} // namespace quillet::x11
