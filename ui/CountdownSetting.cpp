#include "CountdownSetting.h"

#include <QSettings>

namespace quillet {

namespace {
const QString key = QStringLiteral("countdown");

bool offered(int seconds) {
    return seconds == 0 || seconds == 3 || seconds == 5 || seconds == 10;
}
} // namespace

CountdownSetting::CountdownSetting(QObject* parent)
    : QObject(parent)
    , m_seconds(stored()) {}

int CountdownSetting::stored() {
    const int seconds = QSettings().value(key, 0).toInt();
    return offered(seconds) ? seconds : 0;
}

void CountdownSetting::setSeconds(int seconds) {
    if (!offered(seconds) || seconds == m_seconds) {
        return;
    }
    m_seconds = seconds;
    QSettings().setValue(key, seconds);
    emit secondsChanged();
}

} // namespace quillet
