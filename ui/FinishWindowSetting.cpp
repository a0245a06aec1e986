#include "FinishWindowSetting.h"

#include <QSettings>

namespace quillet {

namespace {
const QString key = QStringLiteral("finishWindow");
} // namespace

FinishWindowSetting::FinishWindowSetting(QObject* parent)
    : QObject(parent)
    , m_enabled(stored()) {}

bool FinishWindowSetting::stored() {
    return QSettings().value(key, true).toBool();
}

void FinishWindowSetting::setEnabled(bool enabled) {
    if (enabled == m_enabled) {
        return;
    }
    m_enabled = enabled;
    QSettings().setValue(key, enabled);
    emit enabledChanged();
}

} // namespace quillet
