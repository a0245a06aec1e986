#pragma once

#include "capture/GlobalShortcuts.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <array>

namespace quillet {

// The options' "Keyboard shortcuts": which combination each action has
// (remembered; Ctrl+Alt+R records, Ctrl+Alt+P pauses, none takes an area
// screenshot), held through the desktop's global shortcuts, and what each row
// tells: the key, a combination another application holds, or, where the
// desktop lets no application take keys, the command to bind in its keyboard
// settings. Main thread.
class ShortcutSettings : public QObject {
    Q_OBJECT
    // Each entry: {"title", "key" (its text, empty for none), "message" (what
    // the row tells below it, empty for nothing), "command" (to copy where the
    // desktop binds it, else empty)}; in the order of shortcutActions.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)

public:
    explicit ShortcutSettings(GlobalShortcuts& shortcuts, QObject* parent = nullptr);

    QVariantList rows() const;
    // The combination a row holds now.
    QKeyCombination combination(ShortcutAction action) const;

    // A combination pressed in the row (Qt key and modifiers, as a key event
    // has them): it replaces the row's. A modifier alone, or a key without
    // Ctrl, Alt or Super, is no shortcut and is ignored (false).
    Q_INVOKABLE bool press(int row, int key, int modifiers);
    Q_INVOKABLE void clear(int row);
    // The command the row's action runs, as the desktop's settings want it.
    Q_INVOKABLE QString command(int row) const;

    static QString title(ShortcutAction action);
    // "quillet --toggle-record".
    static QString commandFor(ShortcutAction action);
    static QKeyCombination defaultCombination(ShortcutAction action);

signals:
    void rowsChanged();
    // The action's key was pressed, in whichever application.
    void triggered(quillet::ShortcutAction action);

private:
    void set(ShortcutAction action, QKeyCombination combination);
    QString message(ShortcutAction action) const;

    GlobalShortcuts& m_shortcuts;
    std::array<QKeyCombination, shortcutActions.size()> m_combinations{};
};

} // namespace quillet
