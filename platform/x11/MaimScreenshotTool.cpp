#include "MaimScreenshotTool.h"

#include "base/Continuation.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QUuid>

namespace quillet::x11 {

namespace {

const QString toolName = QStringLiteral("maim");

Error launchError(const QString& reason) {
    return Error(QStringLiteral("QProcess"), QProcess::FailedToStart, reason);
}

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

QString temporaryPictureFile() {
    const QString name = QStringLiteral("quillet-screenshot-%1.png")
                             .arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    return QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation)).filePath(name);
}

} // namespace

MaimScreenshotTool::MaimScreenshotTool() = default;

MaimScreenshotTool::~MaimScreenshotTool() {
    cancel();
}

QString MaimScreenshotTool::selectionPrompt() const {
    // slop picks a window on a click; Space moves the selection instead.
    return QStringLiteral("Drag to select. Click selects a window. Escape cancels.");
}

MaimScreenshotTool::Command MaimScreenshotTool::command(ScreenshotMode mode,
                                                        const QString& outputPath) {
    const QString program = QStandardPaths::findExecutable(toolName);
    if (program.isEmpty()) {
        throw launchError(QStringLiteral("The screenshot tool %1 is not installed.").arg(toolName));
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

ScreenshotToolResult MaimScreenshotTool::outcomeWithoutPicture(bool crashed, int exitCode,
                                                               const QString& errorText) {
    const bool failed = crashed || exitCode != 0;
    if (!failed || errorText.contains(QLatin1String("cancel"), Qt::CaseInsensitive)) {
        return {ScreenshotToolResult::Kind::cancelled, {}, {}};
    }
    QString reason = errorText.trimmed();
    if (reason.isEmpty()) {
        // Say at least what happened rather than give an empty reason.
        reason = crashed
                     ? QStringLiteral("The screenshot tool %1 stopped unexpectedly.").arg(toolName)
                     : QStringLiteral("The screenshot tool %1 ended with status %2.")
                           .arg(toolName)
                           .arg(exitCode);
    }
    return {ScreenshotToolResult::Kind::failed, {}, reason};
}

Task<ScreenshotToolResult> MaimScreenshotTool::take(ScreenshotMode mode) {
    const QString temporaryFile = temporaryPictureFile();
    const Command run = command(mode, temporaryFile);

    m_temporaryFile = temporaryFile;
    // The tool's own thread reads its error output; the rest goes on here.
    const ToolProcess::Ending ending = co_await withContinuation<ToolProcess::Ending>(
        [this, &run](Resumer<ToolProcess::Ending> resumer) {
            m_process = std::make_unique<ToolProcess>(
                run.program, run.arguments,
                [resumer](ToolProcess::Ending e) { resumer.resume(std::move(e)); });
        });
    m_process.reset();
    m_temporaryFile.clear();

    const QImage picture = ending.started ? QImage(temporaryFile) : QImage();
    QFile::remove(temporaryFile);
    if (!ending.started) {
        throw launchError(QStringLiteral("The screenshot tool %1 could not be started: %2.")
                              .arg(run.program, ending.launchError));
    }
    if (picture.isNull()) {
        co_return outcomeWithoutPicture(ending.crashed, ending.exitCode, ending.errorText);
    }
    co_return ScreenshotToolResult{ScreenshotToolResult::Kind::picture, picture, {}};
}

void MaimScreenshotTool::cancel() {
    // Ends the tool first, so that it cannot write the file after it is gone.
    m_process.reset();
    if (!m_temporaryFile.isEmpty()) {
        QFile::remove(m_temporaryFile);
        m_temporaryFile.clear();
    }
}

} // namespace quillet::x11
