#include "TypedTextSetting.h"

#include <QSettings>

namespace quillet {

namespace {
const QString key = QStringLiteral("showTypedText");
} // namespace

TypedTextSetting::TypedTextSetting(QObject* parent)
    : QObject(parent)
    , m_on(stored()) {}

bool TypedTextSetting::stored() {
    return QSettings().value(key, false).toBool();
}

void TypedTextSetting::setOn(bool on) {
    if (on == m_on) {
        return;
    }
    m_on = on;
    QSettings().setValue(key, on);
    emit onChanged();
}

} // namespace quillet
