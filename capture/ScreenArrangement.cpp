#include "ScreenArrangement.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QStringList>
#include <cmath>

namespace quillet {

QString placeText(const QRect& frame) {
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(frame.x())
        .arg(frame.y())
        .arg(frame.width())
        .arg(frame.height());
}

std::optional<QRect> placeFromText(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*\{\s*\{\s*([-+0-9.eE]+)\s*,\s*([-+0-9.eE]+)\s*\}\s*,)"
                       R"(\s*\{\s*([-+0-9.eE]+)\s*,\s*([-+0-9.eE]+)\s*\}\s*\}\s*$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    double values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = match.captured(i + 1).toDouble(&ok);
        if (!ok || !std::isfinite(values[i]) || std::abs(values[i]) > 1e6) {
            return std::nullopt;
        }
    }
    const QRect frame(
        static_cast<int>(std::lround(values[0])), static_cast<int>(std::lround(values[1])),
        static_cast<int>(std::lround(values[2])), static_cast<int>(std::lround(values[3])));
    if (frame.isEmpty()) {
        return std::nullopt;
    }
    return frame;
}

std::optional<QRect> restorablePlace(const QString& text, const QList<QRect>& availableAreas) {
    const std::optional<QRect> frame = placeFromText(text);
    if (!frame) {
        return std::nullopt;
    }
    for (const QRect& area : availableAreas) {
        if (area.intersects(*frame)) {
            return frame;
        }
    }
    return std::nullopt;
}

QString screenArrangement(const QList<QRect>& screens, const QList<double>& scales) {
    QStringList parts;
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const QRect& r = screens[i];
        parts << QStringLiteral("%1x%2+%3+%4@%5")
                     .arg(r.width())
                     .arg(r.height())
                     .arg(r.x())
                     .arg(r.y())
                     .arg(i < scales.size() ? scales[i] : 1.0);
    }
    parts.sort();
    return parts.join(QLatin1Char(' '));
}

namespace {

QString currentArrangementKey(const QString& group) {
    QList<QRect> screens;
    QList<double> scales;
    for (const QScreen* screen : QGuiApplication::screens()) {
        screens.append(screen->geometry());
        scales.append(screen->devicePixelRatio());
    }
    // A key of its own, whatever characters the arrangement has.
    return group + QLatin1Char('/') +
           QString::fromLatin1(
               screenArrangement(screens, scales)
                   .toUtf8()
                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace

void rememberPlace(const QString& key, const QString& group, const QRect& frame) {
    QSettings settings;
    settings.setValue(key, placeText(frame));
    settings.setValue(currentArrangementKey(group), placeText(frame));
}

std::optional<QRect> rememberedPlace(const QString& key, const QString& group) {
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) {
        areas.append(screen->availableGeometry());
    }
    const QSettings settings;
    for (const QString& name : {currentArrangementKey(group), key}) {
        const QString text = settings.value(name).toString();
        if (!text.isEmpty()) {
            if (std::optional<QRect> frame = restorablePlace(text, areas)) {
                return frame;
            }
        }
    }
    return std::nullopt;
}

} // namespace quillet
