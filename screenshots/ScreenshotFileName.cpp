/*
 * Names a screenshot by its UTC time, with hyphens for the colons (09:30:05 becomes 09-30-05Z),
 * plus four random hex digits to tell apart shots within one second.
 */
#include "ScreenshotFileName.h"

#include <QUuid>

namespace quillet {

QString screenshotFileName(const QDateTime& time) {
    QDateTime utc = time.toUTC();
    utc.setTime(QTime(utc.time().hour(), utc.time().minute(), utc.time().second()));
    const QString stamp = utc.toString(Qt::ISODate).replace(QLatin1Char(':'), QLatin1Char('-'));
    const QString suffix = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().left(4);
    return QStringLiteral("Screenshot %1-%2.png").arg(stamp, suffix);
}

} // namespace quillet
