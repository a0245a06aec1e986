#include "GlobalShortcuts.h"

#include <QKeySequence>

namespace quillet {

QString shortcutText(QKeyCombination combination) {
    if (combination.key() == Qt::Key_unknown || combination.key() == Qt::Key(0)) {
        return {};
    }
    return QKeySequence(combination).toString(QKeySequence::PortableText);
}

} // namespace quillet
