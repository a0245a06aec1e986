#include "ShortcutSettings.h"

#include <QCoreApplication>
#include <QSettings>

namespace quillet {

namespace {

QString settingsKey(ShortcutAction action) {
    switch (action) {
    case ShortcutAction::toggleRecord:
        return QStringLiteral("shortcuts/toggleRecord");
    case ShortcutAction::togglePause:
        return QStringLiteral("shortcuts/togglePause");
    case ShortcutAction::screenshotArea:
        return QStringLiteral("shortcuts/screenshotArea");
    }
    return {};
}

bool isModifier(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
           key == Qt::Key_Meta || key == Qt::Key_AltGr || key == Qt::Key_Super_L ||
           key == Qt::Key_Super_R || key == Qt::Key_CapsLock || key == Qt::Key_NumLock;
}

} // namespace

ShortcutSettings::ShortcutSettings(GlobalShortcuts& shortcuts, QObject* parent)
    : QObject(parent)
    , m_shortcuts(shortcuts) {
    connect(&m_shortcuts, &GlobalShortcuts::activated, this, &ShortcutSettings::triggered);
    connect(&m_shortcuts, &GlobalShortcuts::stateChanged, this, &ShortcutSettings::rowsChanged);
    QSettings settings;
    for (ShortcutAction action : shortcutActions) {
        QKeyCombination combination = defaultCombination(action);
        // Kept as an int: 0 is "none", which an absent key is not.
        const QVariant kept = settings.value(settingsKey(action));
        if (kept.isValid()) {
            combination = QKeyCombination::fromCombined(kept.toInt());
        }
        m_combinations[size_t(action)] = combination;
        m_shortcuts.bind(action, combination);
    }
}

QString ShortcutSettings::title(ShortcutAction action) {
    switch (action) {
    case ShortcutAction::toggleRecord:
        return QCoreApplication::translate("ShortcutSettings", "Start or stop recording");
    case ShortcutAction::togglePause:
        return QCoreApplication::translate("ShortcutSettings", "Pause or resume");
    case ShortcutAction::screenshotArea:
        return QCoreApplication::translate("ShortcutSettings", "Screenshot of an area");
    }
    return {};
}

QString ShortcutSettings::commandFor(ShortcutAction action) {
    switch (action) {
    case ShortcutAction::toggleRecord:
        return QStringLiteral("quillet --toggle-record");
    case ShortcutAction::togglePause:
        return QStringLiteral("quillet --toggle-pause");
    case ShortcutAction::screenshotArea:
        return QStringLiteral("quillet --screenshot-area");
    }
    return {};
}

QKeyCombination ShortcutSettings::defaultCombination(ShortcutAction action) {
    switch (action) {
    case ShortcutAction::toggleRecord:
        return QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_R);
    case ShortcutAction::togglePause:
        return QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_P);
    case ShortcutAction::screenshotArea:
        return QKeyCombination::fromCombined(0);
    }
    return QKeyCombination::fromCombined(0);
}

QKeyCombination ShortcutSettings::combination(ShortcutAction action) const {
    return m_combinations[size_t(action)];
}

QString ShortcutSettings::message(ShortcutAction action) const {
    const ShortcutState state = m_shortcuts.state(action);
    const QString key = shortcutText(combination(action));
    switch (state.kind) {
    case ShortcutState::Kind::taken:
        return QCoreApplication::translate("ShortcutSettings",
                                           "%1 is taken by another application.")
            .arg(key);
    case ShortcutState::Kind::manual:
        return QCoreApplication::translate("ShortcutSettings",
                                           "Bind \"%1\" in your desktop's keyboard settings.")
            .arg(commandFor(action));
    case ShortcutState::Kind::pending:
        return QCoreApplication::translate("ShortcutSettings", "Waiting for the desktop…");
    case ShortcutState::Kind::bound:
        // Told only where the desktop chose otherwise, in whatever case it
        // writes keys.
        if (!state.trigger.isEmpty() && state.trigger.compare(key, Qt::CaseInsensitive) != 0) {
            return QCoreApplication::translate("ShortcutSettings", "The desktop runs it with %1.")
                .arg(state.trigger);
        }
        return {};
    case ShortcutState::Kind::off:
        return {};
    }
    return {};
}

QVariantList ShortcutSettings::rows() const {
    QVariantList rows;
    for (ShortcutAction action : shortcutActions) {
        const bool manual = m_shortcuts.state(action).kind == ShortcutState::Kind::manual;
        rows.append(
            QVariantMap{{QStringLiteral("title"), title(action)},
                        {QStringLiteral("key"), shortcutText(combination(action))},
                        {QStringLiteral("message"), message(action)},
                        {QStringLiteral("command"), manual ? commandFor(action) : QString()}});
    }
    return rows;
}

bool ShortcutSettings::press(int row, int key, int modifiers) {
    if (row < 0 || size_t(row) >= shortcutActions.size() || isModifier(key) || key == 0) {
        return false;
    }
    const auto held = Qt::KeyboardModifiers(modifiers) & (Qt::ShiftModifier | Qt::ControlModifier |
                                                          Qt::AltModifier | Qt::MetaModifier);
    // A plain key (or Shift and a key) would be taken from every application
    // that types it.
    if (!(held & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        return false;
    }
    set(shortcutActions[size_t(row)], QKeyCombination(held, Qt::Key(key)));
    return true;
}

void ShortcutSettings::clear(int row) {
    if (row >= 0 && size_t(row) < shortcutActions.size()) {
        set(shortcutActions[size_t(row)], QKeyCombination::fromCombined(0));
    }
}

QString ShortcutSettings::command(int row) const {
    if (row < 0 || size_t(row) >= shortcutActions.size()) {
        return {};
    }
    return commandFor(shortcutActions[size_t(row)]);
}

void ShortcutSettings::set(ShortcutAction action, QKeyCombination combination) {
    m_combinations[size_t(action)] = combination;
    QSettings().setValue(settingsKey(action), combination.toCombined());
    m_shortcuts.bind(action, combination);
    emit rowsChanged();
}

} // namespace quillet
