#include "MaimScreenshotTool.h"

#include "AreaSelectionOverlay.h"
#include "ScreenMapping.h"
#include "X11Displays.h"
#include "X11Windows.h"
#include "base/Awaitables.h"
#include "base/Continuation.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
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

// X11 geometry of the screen under the pointer (the one the user is looking
// at) in device pixels. Qt keeps a screen's native origin and scales only its
// size to device-independent pixels.
QString pointerScreenGeometry() {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (!screen) {
        throw Error(
            QStringLiteral("Screenshot"), 2,
            QCoreApplication::translate("MaimScreenshotTool", "There is no screen to capture."));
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
    return QCoreApplication::translate("MaimScreenshotTool",
                                       "Drag to select. Click selects a window. Escape cancels.");
}

MaimScreenshotTool::Command MaimScreenshotTool::command(ScreenshotMode mode,
                                                        ScreenshotScreens screens,
                                                        const QString& outputPath) {
    const QString program = QStandardPaths::findExecutable(toolName);
    if (program.isEmpty()) {
        throw launchError(QCoreApplication::translate("MaimScreenshotTool",
                                                      "The screenshot tool %1 is not installed.")
                              .arg(toolName));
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
        // Without a geometry maim takes the root window: every monitor.
        arguments = {QStringLiteral("-u")};
        if (screens == ScreenshotScreens::underPointer) {
            arguments << QStringLiteral("-g") << pointerScreenGeometry();
        }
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
                     ? QCoreApplication::translate("MaimScreenshotTool",
                                                   "The screenshot tool %1 stopped unexpectedly.")
                           .arg(toolName)
                     : QCoreApplication::translate("MaimScreenshotTool",
                                                   "The screenshot tool %1 ended with status %2.")
                           .arg(toolName)
                           .arg(exitCode);
    }
    return {ScreenshotToolResult::Kind::failed, {}, reason};
}

namespace {

// Every monitor in one still, laid out as the X server has them, for a
// selection that may cross their seams; none where they do not share one
// scale (Qt's coordinates then have no single mapping to the still) or a
// monitor does not answer.
struct DesktopStill {
    QScreen* anchor = nullptr;
    QRect geometry; // Qt's global coordinates, from the anchor
    QRect device;   // the root's pixels it shows
    double scale = 1;
    QImage still;
};

std::optional<DesktopStill> desktopStill(const ScreenMapping& mapping) {
    const std::vector<ScreenMapping::Screen>& screens = mapping.screens();
    if (screens.size() < 2) {
        return std::nullopt;
    }
    DesktopStill desktop;
    desktop.scale = screens.front().scale;
    for (const ScreenMapping::Screen& screen : screens) {
        if (!qFuzzyCompare(screen.scale, desktop.scale)) {
            return std::nullopt;
        }
        desktop.device |= screen.device;
    }
    desktop.still = QImage(desktop.device.size(), QImage::Format_RGB32);
    desktop.still.fill(Qt::black);
    QPainter painter(&desktop.still);
    for (const ScreenMapping::Screen& screen : screens) {
        QScreen* qt = nullptr;
        for (QScreen* candidate : QGuiApplication::screens()) {
            if (candidate->name() == screen.name) {
                qt = candidate;
            }
        }
        if (!qt) {
            return std::nullopt;
        }
        QImage part = qt->grabWindow(0).toImage();
        if (part.isNull()) {
            return std::nullopt;
        }
        part.setDevicePixelRatio(1);
        painter.drawImage(screen.device.topLeft() - desktop.device.topLeft(), part);
        // The window is placed from the screen at the desktop's top left.
        if (screen.device.contains(desktop.device.topLeft())) {
            desktop.anchor = qt;
            desktop.geometry =
                QRect(screen.logical.topLeft().toPoint() +
                          (desktop.device.topLeft() - screen.device.topLeft()) / desktop.scale,
                      (QSizeF(desktop.device.size()) / desktop.scale).toSize());
        }
    }
    painter.end();
    if (!desktop.anchor) {
        return std::nullopt;
    }
    return desktop;
}

} // namespace

Task<ScreenshotToolResult> MaimScreenshotTool::selectArea() {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (!screen) {
        throw Error(
            QStringLiteral("Screenshot"), 2,
            QCoreApplication::translate("MaimScreenshotTool", "There is no screen to capture."));
    }
    // What a click can take: the windows as the user sees them, frames
    // included, in device pixels.
    std::vector<QRect> frames;
    ScreenMapping mapping;
    try {
        std::unique_ptr<X11Connection> x11 = X11Connection::open();
        mapping = ScreenMapping::current(listDisplays(*x11));
        for (const X11Window& window : stackedWindows(*x11)) {
            if (auto frame = windowFrame(*x11, window.topLevel)) {
                frames.push_back(*frame);
            }
        }
    } catch (const Error&) {
        // Without the window list a click takes the whole screen.
    }
    std::vector<QRect> windows;
    if (std::optional<DesktopStill> desktop = desktopStill(mapping)) {
        // One selection over every monitor, so an area can cross a seam.
        for (const QRect& frame : frames) {
            const QRectF local(QPointF(frame.topLeft() - desktop->device.topLeft()) /
                                   desktop->scale,
                               QSizeF(frame.size()) / desktop->scale);
            windows.push_back(local.translated(desktop->geometry.topLeft()).toAlignedRect());
        }
        m_selection = std::make_unique<AreaSelectionOverlay>(desktop->anchor, desktop->geometry,
                                                             desktop->still, std::move(windows));
        co_return co_await chooseIn(desktop->still);
    }
    for (const QRect& frame : frames) {
        windows.push_back(mapping.toLogical(frame).toAlignedRect());
    }
    QImage still = screen->grabWindow(0).toImage();
    if (still.isNull()) {
        throw Error(QStringLiteral("Screenshot"), 2,
                    QCoreApplication::translate("MaimScreenshotTool",
                                                "The screen could not be read for the selection."));
    }
    m_selection = std::make_unique<AreaSelectionOverlay>(screen, still, std::move(windows));
    co_return co_await chooseIn(still);
}

Task<ScreenshotToolResult> MaimScreenshotTool::chooseIn(QImage still) {
    AreaSelectionOverlay* selection = m_selection.get();
    std::optional<QString> failure;
    QObject::connect(selection, &AreaSelectionOverlay::failed, selection,
                     [selection, &failure](const QString& reason) {
                         failure = reason;
                         emit selection->finished(std::nullopt);
                     });
    selection->begin();
    const std::optional<QRect> chosen =
        co_await nextSignal(selection, &AreaSelectionOverlay::finished);
    // Hidden now, deleted once its own event handler has returned.
    m_selection.release()->deleteLater();
    selection->hide();
    if (failure) {
        co_return ScreenshotToolResult{ScreenshotToolResult::Kind::failed, {}, *failure};
    }
    if (!chosen) {
        co_return ScreenshotToolResult{ScreenshotToolResult::Kind::cancelled, {}, {}};
    }
    QImage picture = still.copy(*chosen);
    picture.setDevicePixelRatio(1);
    co_return ScreenshotToolResult{ScreenshotToolResult::Kind::picture, picture, {}};
}

Task<ScreenshotToolResult> MaimScreenshotTool::take(ScreenshotMode mode,
                                                    ScreenshotScreens screens) {
    if (mode == ScreenshotMode::area) {
        co_return co_await selectArea();
    }
    const QString temporaryFile = temporaryPictureFile();
    const Command run = command(mode, screens, temporaryFile);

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
        throw launchError(
            QCoreApplication::translate("MaimScreenshotTool",
                                        "The screenshot tool %1 could not be started: %2.")
                .arg(run.program, ending.launchError));
    }
    if (picture.isNull()) {
        co_return outcomeWithoutPicture(ending.crashed, ending.exitCode, ending.errorText);
    }
    co_return ScreenshotToolResult{ScreenshotToolResult::Kind::picture, picture, {}};
}

void MaimScreenshotTool::cancel() {
    // The selection's take() ends with it.
    m_selection.reset();
    // Ends the tool first, so that it cannot write the file after it is gone.
    m_process.reset();
    if (!m_temporaryFile.isEmpty()) {
        QFile::remove(m_temporaryFile);
        m_temporaryFile.clear();
    }
}

} // namespace quillet::x11
