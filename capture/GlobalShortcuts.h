#pragma once

#include <QKeyCombination>
#include <QObject>
#include <QString>
#include <array>

namespace quillet {

// What a system-wide key can do.
enum class ShortcutAction { toggleRecord, togglePause, screenshotArea };
inline constexpr std::array<ShortcutAction, 3> shortcutActions{
    ShortcutAction::toggleRecord, ShortcutAction::togglePause, ShortcutAction::screenshotArea};

// Where one action's key stands with the desktop.
struct ShortcutState {
    enum class Kind {
        // No key is asked for.
        off,
        // The key is held: pressing it in any application does the action.
        bound,
        // Another application holds the combination; Quillet has none.
        taken,
        // The desktop is being asked (its portal may ask the user first).
        pending,
        // The desktop lets no application take keys: the user binds the
        // action's command in the desktop's keyboard settings.
        manual,
    };
    Kind kind = Kind::off;
    // What the desktop says triggers it, where it chose (a portal); empty
    // where it is the combination asked for.
    QString trigger;

    bool operator==(const ShortcutState&) const = default;
};

// The keys Quillet answers in every application. Lives on the main thread;
// its signals are emitted there.
class GlobalShortcuts : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Holds `combination` for `action` in place of the one it had; an
    // empty combination (no key) lets it go. The state says how it went,
    // now or, where the desktop answers later, with stateChanged.
    virtual void bind(ShortcutAction action, QKeyCombination combination) = 0;
    virtual ShortcutState state(ShortcutAction action) const = 0;

signals:
    void activated(quillet::ShortcutAction action);
    void stateChanged(quillet::ShortcutAction action);
};

// The combination as the options show it: "Ctrl+Alt+R"; empty for none.
QString shortcutText(QKeyCombination combination);

} // namespace quillet
