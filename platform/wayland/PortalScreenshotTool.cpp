#include "PortalScreenshotTool.h"

#include "AreaSelection.h"
#include "PipeWireCapture.h"
#include "PortalRequest.h"
#include "StillWindow.h"
#include "base/Awaitables.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QUrl>

namespace quillet::wayland {

namespace {

constexpr auto windowPictureWait = std::chrono::seconds(5);

ScreenshotToolResult picture(QImage image) {
    return {ScreenshotToolResult::Kind::picture, std::move(image), {}};
}
ScreenshotToolResult cancelled() {
    return {ScreenshotToolResult::Kind::cancelled, {}, {}};
}
ScreenshotToolResult failed(const QString& reason) {
    return {ScreenshotToolResult::Kind::failed, {}, reason};
}

// The portal's picture spans every monitor; the main display is the primary
// screen's part of it.
QImage primaryPart(const QImage& desktop) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* primary = QGuiApplication::primaryScreen();
    if (screens.size() < 2 || !primary) {
        return desktop;
    }
    QRect all;
    for (QScreen* screen : screens) {
        all |= screen->geometry();
    }
    if (all.isEmpty()) {
        return desktop;
    }
    // The picture is in device pixels, the screen geometry in logical ones. Two 1920x1080 screens
    // side by side in a 7680x2160 picture give sx = 7680 / 3840 = 2 and sy = 2160 / 1080 = 2, so a
    // primary screen at x 1920 is cut from x 3840, 3840 pixels wide.
    const double sx = double(desktop.width()) / all.width();
    const double sy = double(desktop.height()) / all.height();
    // The union of the screens need not begin at 0,0, while the picture does.
    const QRect part = primary->geometry().translated(-all.topLeft());
    return desktop.copy(QRectF(part.x() * sx, part.y() * sy, part.width() * sx, part.height() * sy)
                            .toAlignedRect());
}

} // namespace

PortalScreenshotTool::PortalScreenshotTool(QDBusConnection bus)
    : m_bus(bus)
    , m_screenCast(bus) {}

PortalScreenshotTool::~PortalScreenshotTool() {
    cancel();
}

QString PortalScreenshotTool::selectionPrompt() const {
    return QCoreApplication::translate(
        "PortalScreenshotTool",
        "Drag to select. Choose a window in the desktop's dialog. Escape cancels.");
}

Task<ScreenshotToolResult> PortalScreenshotTool::take(ScreenshotMode mode,
                                                      ScreenshotScreens screens) {
    switch (mode) {
    case ScreenshotMode::screen:
        co_return co_await heldForClipboard(co_await still(screens));
    case ScreenshotMode::area:
        co_return co_await area();
    case ScreenshotMode::window:
        co_return co_await heldForClipboard(co_await window());
    }
    co_return cancelled();
}

void PortalScreenshotTool::cancel() {
    // Only an area selection can be ended from here. The QPointer is null before the first one and
    // again once its timer has deleted it, so a cancel at other times does nothing.
    if (m_selection) {
        m_selection->cancel();
    }
}

Task<ScreenshotToolResult> PortalScreenshotTool::still(ScreenshotScreens screens) {
    PortalResponse response;
    try {
        response = co_await requestPortal(
            m_bus, QStringLiteral("org.freedesktop.portal.Screenshot"),
            QStringLiteral("Screenshot"), {QString()},
            {{QStringLiteral("interactive"), false}, {QStringLiteral("modal"), false}});
    } catch (const Error& error) {
        // No portal at all: the tool cannot run here.
        throw Error(QStringLiteral("Screenshot"), 2, error.description());
    }
    if (response.code == 1) {
        co_return cancelled();
    }
    if (response.code != 0) {
        co_return failed(QCoreApplication::translate("PortalScreenshotTool",
                                                     "The desktop did not take the screenshot."));
    }
    const QString path =
        QUrl(response.results.value(QStringLiteral("uri")).toString()).toLocalFile();
    if (path.isEmpty()) {
        co_return failed(QCoreApplication::translate("PortalScreenshotTool",
                                                     "The desktop gave no screenshot file."));
    }
    QImage image(path);
    // The portal's file is ours to remove; the service saves its own copy.
    QFile::remove(path);
    if (image.isNull()) {
        co_return failed(QCoreApplication::translate(
            "PortalScreenshotTool", "The desktop's screenshot could not be read."));
    }
    // Wayland does not say where the pointer is: the monitor "under" it is
    // the primary one.
    const QImage taken = screens == ScreenshotScreens::every ? image : primaryPart(image);
    co_return picture(taken.convertToFormat(QImage::Format_ARGB32));
}

Task<ScreenshotToolResult> PortalScreenshotTool::heldForClipboard(ScreenshotToolResult result) {
    if (result.kind != ScreenshotToolResult::Kind::picture) {
        co_return result;
    }
    // On the heap because it must outlive this coroutine; the timer below deletes it.
    auto* shown = new StillWindow(result.picture);
    shown->showFullScreen();
    shown->requestActivate();
    // The compositor gives new windows the focus a moment after they show.
    for (int i = 0; i < 40 && !shown->isActive(); ++i) {
        // At most 40 waits of 25 ms, one second in all. A window that never becomes active delays
        // the picture but does not withhold it.
        co_await delay(std::chrono::milliseconds(25));
    }
    // The service saves and copies as soon as this returns; the window goes
    // a moment later.
    QTimer::singleShot(400, shown, &QObject::deleteLater);
    co_return result;
}

Task<ScreenshotToolResult> PortalScreenshotTool::area() {
    ScreenshotToolResult screen = co_await still(ScreenshotScreens::underPointer);
    if (screen.kind != ScreenshotToolResult::Kind::picture) {
        co_return screen;
    }
    // The selection keeps the keyboard focus until the picture is on the
    // clipboard: a Wayland compositor takes a clipboard only from a client
    // with a focused window, so it goes a moment after its answer.
    auto* selection = new AreaSelection(screen.picture);
    m_selection = selection;
    QObject::connect(selection, &AreaSelection::finished, selection,
                     [selection] { QTimer::singleShot(500, selection, &QObject::deleteLater); });
    selection->begin();
    const std::optional<QRect> chosen = co_await nextSignal(selection, &AreaSelection::finished);
    if (!chosen || chosen->isEmpty()) {
        co_return cancelled();
    }
    co_return picture(screen.picture.copy(*chosen));
}

Task<ScreenshotToolResult> PortalScreenshotTool::window() {
    std::shared_ptr<ScreenCastSession> session;
    try {
        session = co_await m_screenCast.choose(SourceType::window, false);
    } catch (const Error& error) {
        co_return failed(error.description());
    }
    if (!session) {
        co_return cancelled();
    }
    const int fd = session->duplicatePipeWireFd();
    const uint32_t node = session->streams().front().node;
    std::optional<QImage> image;
    QString reason;
    try {
        image = co_await inBackground([fd, node]() -> std::optional<QImage> {
            PipeWireCapture capture(fd, node);
            const std::optional<QSize> size = capture.waitForPicture(windowPictureWait);
            if (!size || size->isEmpty()) {
                return std::nullopt;
            }
            PixelBuffer frame(size->width(), size->height());
            if (!capture.takePicture(frame)) {
                return std::nullopt;
            }
            QImage taken(frame.data(), frame.width(), frame.height(), frame.stride(),
                         QImage::Format_ARGB32);
            return taken.copy();
        });
    } catch (const Error& error) {
        reason = error.description();
    }
    session->close();
    if (!image) {
        co_return failed(reason.isEmpty()
                             ? QCoreApplication::translate("PortalScreenshotTool",
                                                           "The chosen window sent no picture.")
                             : reason);
    }
    co_return picture(*image);
}

} // namespace quillet::wayland
