#include "ScreenshotTool.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>

namespace quillet {

namespace {

const QString toolName = QStringLiteral("maim");
constexpr qsizetype errorTextLimit = 240;

// X11 geometry of the primary screen in device pixels. Qt keeps a screen's
// native origin and scales only its size to device-independent pixels.
QString primaryScreenGeometry() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        throw Error(QStringLiteral("Screenshot"), 2,
                    QStringLiteral("There is no screen to capture."));
    }
    const QRect geometry = screen->geometry();
    const qreal ratio = screen->devicePixelRatio();
    return QStringLiteral("%1x%2+%3+%4")
        .arg(qRound(geometry.width() * ratio))
        .arg(qRound(geometry.height() * ratio))
        .arg(geometry.x())
        .arg(geometry.y());
}

QString firstCharacters(const QString& text, qsizetype count) {
    if (text.size() <= count) {
        return text;
    }
    // Never split a surrogate pair.
    if (text.at(count - 1).isHighSurrogate()) {
        --count;
    }
    return text.left(count);
}

} // namespace

ScreenshotToolCommand screenshotToolCommand(ScreenshotMode mode, const QString& outputPath) {
    const QString program = QStandardPaths::findExecutable(toolName);
    if (program.isEmpty()) {
        throw screenshotToolLaunchError(
            QStringLiteral("The screenshot tool %1 is not installed.").arg(toolName));
    }
    // -u leaves the pointer out of the picture; a selection of -s takes a
    // window on a click, and a huge click tolerance makes every drag a click.
    QStringList arguments;
    switch (mode) {
    case ScreenshotMode::area:
        arguments = {QStringLiteral("-s"), QStringLiteral("-u")};
        break;
    case ScreenshotMode::window:
        arguments = {QStringLiteral("-s"), QStringLiteral("-t"), QStringLiteral("9999999"),
                     QStringLiteral("-u")};
        break;
    case ScreenshotMode::screen:
        arguments = {QStringLiteral("-u"), QStringLiteral("-g"), primaryScreenGeometry()};
        break;
    }
    arguments << QStringLiteral("-f") << QStringLiteral("png") << outputPath;
    return {program, arguments};
}

Error screenshotToolLaunchError(const QString& reason) {
    return Error(QStringLiteral("QProcess"), QProcess::FailedToStart, reason);
}

ScreenshotToolOutcome outcomeWithoutPicture(bool crashed, int exitCode, const QString& errorText) {
    const bool failed = crashed || exitCode != 0;
    if (!failed || errorText.contains(QLatin1String("cancel"), Qt::CaseInsensitive)) {
        return {QStringLiteral("Screenshot canceled"), false};
    }
    QString text = errorText.trimmed();
    if (text.isEmpty()) {
        // Say at least what happened rather than show an empty reason.
        text = crashed
                   ? QStringLiteral("The screenshot tool %1 stopped unexpectedly.").arg(toolName)
                   : QStringLiteral("The screenshot tool %1 ended with status %2.")
                         .arg(toolName)
                         .arg(exitCode);
    }
    return {QStringLiteral("Capture failed: ") + firstCharacters(text, errorTextLimit), true};
}

} // namespace quillet
