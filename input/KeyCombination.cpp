#include "KeyCombination.h"

#include <QCoreApplication>
#include <QStringList>

namespace quillet {

namespace {

QString keyName(const QString& key) {
    // Arrows read the same in every language.
    if (key == u"Left") {
        return QStringLiteral("←");
    }
    if (key == u"Right") {
        return QStringLiteral("→");
    }
    if (key == u"Up") {
        return QStringLiteral("↑");
    }
    if (key == u"Down") {
        return QStringLiteral("↓");
    }
    if (key == u"Enter") {
        return QCoreApplication::translate("KeyCombination", "Enter");
    }
    if (key == u"Escape") {
        return QCoreApplication::translate("KeyCombination", "Esc");
    }
    if (key == u"Tab") {
        return QCoreApplication::translate("KeyCombination", "Tab");
    }
    if (key == u"Backspace") {
        return QCoreApplication::translate("KeyCombination", "Backspace");
    }
    if (key == u"Space") {
        return QCoreApplication::translate("KeyCombination", "Space");
    }
    if (key == u"Delete") {
        return QCoreApplication::translate("KeyCombination", "Delete");
    }
    if (key == u"Home") {
        return QCoreApplication::translate("KeyCombination", "Home");
    }
    if (key == u"End") {
        return QCoreApplication::translate("KeyCombination", "End");
    }
    if (key == u"PageUp") {
        return QCoreApplication::translate("KeyCombination", "Page Up");
    }
    if (key == u"PageDown") {
        return QCoreApplication::translate("KeyCombination", "Page Down");
    }
    if (key == u"Insert") {
        return QCoreApplication::translate("KeyCombination", "Insert");
    }
    return key;
}

} // namespace

QString keyCombinationText(const InputKey& key) {
    QStringList parts;
    if (key.control) {
        parts << QCoreApplication::translate("KeyCombination", "Ctrl");
    }
    if (key.alt) {
        parts << QCoreApplication::translate("KeyCombination", "Alt");
    }
    if (key.super) {
        parts << QCoreApplication::translate("KeyCombination", "Super");
    }
    if (key.shift && (key.combination() || key.special || key.key.size() > 1)) {
        parts << QCoreApplication::translate("KeyCombination", "Shift");
    }
    parts << keyName(key.key);
    return parts.join(QStringLiteral(" + "));
}

QString typedCharacter(const InputKey& key) {
    if (key.combination() || key.special) {
        return {};
    }
    if (key.key == u"Space") {
        return QStringLiteral(" ");
    }
    if (key.key.size() != 1) {
        return {};
    }
    return key.shift ? key.key : key.key.toLower();
}

} // namespace quillet
