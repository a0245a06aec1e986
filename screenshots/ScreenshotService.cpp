#include "ScreenshotService.h"

#include "LocalKeyMonitor.h"
#include "ScreenshotFileName.h"
#include "base/Awaitables.h"
#include "base/HostClock.h"
#include "capture/DesktopShell.h"
#include "capture/ScreenshotTool.h"

#include <QBuffer>
#include <QClipboard>
#include <QColorSpace>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QMimeData>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <filesystem>
#include <system_error>

namespace quillet {

using namespace std::chrono_literals;

namespace {

QString failedBecause(const QString& why) {
    return QCoreApplication::translate("ScreenshotService", "Screenshot failed: %1").arg(why);
}
constexpr qsizetype errorTextLimit = 240;
constexpr auto rearmInterval = 2s;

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

QString screenshotFolder() {
    const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
                               .filePath(QStringLiteral("Quillet"));
    const std::filesystem::path path(QFile::encodeName(folder).toStdString());
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (!error && !std::filesystem::is_directory(path, error) && !error) {
        error = std::make_error_code(std::errc::not_a_directory);
    }
    if (error) {
        throw Error(
            QStringLiteral("POSIX"), error.value(),
            QCoreApplication::translate("ScreenshotService",
                                        "The folder %1 could not be created: %2.")
                .arg(QDir::toNativeSeparators(folder), QString::fromLocal8Bit(error.message())));
    }
    return folder;
}

// A new name in the folder: the name's random suffix makes a clash unlikely,
// and an earlier screenshot is never replaced even then.
QString newScreenshotPath(const QString& folder) {
    const QDir dir(folder);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int attempt = 0; attempt < 64; ++attempt) {
        const QString path = dir.filePath(screenshotFileName(now));
        if (!QFileInfo::exists(path)) {
            return path;
        }
    }
    throw Error(
        QStringLiteral("Screenshot"), 2,
        QCoreApplication::translate("ScreenshotService", "No free file name was found in %1.")
            .arg(QDir::toNativeSeparators(folder)));
}

// Encodes the pixels only: text chunks the tool may have written are not
// carried over.
QByteArray encodePng(const QImage& picture) {
    QImage pixels(picture.constBits(), picture.width(), picture.height(), picture.bytesPerLine(),
                  picture.format());
    pixels.setColorTable(picture.colorTable());
    pixels.setColorSpace(picture.colorSpace());
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(pixels) || data.isEmpty()) {
        throw Error(QStringLiteral("Screenshot"), 1,
                    QCoreApplication::translate("ScreenshotService",
                                                "The screenshot could not be encoded as PNG."));
    }
    return data;
}

void writeAtomically(const QString& path, const QByteArray& data) {
    QSaveFile file(path);
    // An unfinished QSaveFile removes its temporary file, so a failure leaves
    // nothing half-written behind.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        throw Error(QStringLiteral("QFileDevice"), file.error(),
                    QCoreApplication::translate("ScreenshotService", "%1 could not be written: %2.")
                        .arg(QDir::toNativeSeparators(path), file.errorString()));
    }
}

bool copyToClipboard(const QImage& picture) {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) {
        return false;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setImage(picture);
    // The clipboard reads back what it holds; when another client kept the
    // selection, that is not our image.
    const QMimeData* data = clipboard->mimeData();
    return data && data->hasImage();
}

} // namespace

ScreenshotService::ScreenshotService(ScreenshotTool& tool, QObject* parent)
    : QObject(parent)
    , m_everyMonitor(QSettings().value(QLatin1String(everyMonitorKey), false).toBool())
    , m_tool(tool) {
    reconnect();
    // A key source that could not start, or that the desktop dropped, is
    // tried again without a restart. The timer goes with the service.
    auto* refresh = new QTimer(this);
    refresh->setInterval(rearmInterval);
    connect(refresh, &QTimer::timeout, this, &ScreenshotService::reconnect);
    refresh->start();
}

ScreenshotService::ScreenshotService(ScreenshotTool& tool, DesktopShell& shell, QObject* parent)
    : ScreenshotService(tool, parent) {
    m_shell = &shell;
    reconnect();
}

ScreenshotService::~ScreenshotService() {
    if (m_capturing) {
        m_tool.cancel();
    }
}

void ScreenshotService::setMode(ScreenshotMode mode) {
    if (m_mode != mode) {
        m_mode = mode;
        emit modeChanged();
    }
}

void ScreenshotService::setEveryMonitor(bool everyMonitor) {
    if (m_everyMonitor != everyMonitor) {
        m_everyMonitor = everyMonitor;
        QSettings().setValue(QLatin1String(everyMonitorKey), everyMonitor);
        emit everyMonitorChanged();
    }
}

void ScreenshotService::capture() {
    if (m_capturing) {
        return;
    }
    m_failed = false;
    setCapturing(true);
    setNeedsPermission(false);
    setMessage(m_tool.selectionPrompt());
    const ScreenshotMode mode = m_mode;
    // The panel's owner takes it out of the picture when capturing begins.
    // Nothing else is hidden: the window with the keyboard may be the drawing
    // overlay, whose drawings must stay on screen and in the movie.
    takeScreenshot(mode,
                   m_everyMonitor ? ScreenshotScreens::every : ScreenshotScreens::underPointer)
        .start(this);
}

void ScreenshotService::enableShortcut() {
    reconnect();
    // Linux has no permission to ask for: the shortcut works in every
    // application wherever the desktop has a system-wide key source (X11).
    setMessage(m_shortcutReady
                   ? QCoreApplication::translate("ScreenshotService", "Triple Alt is ready")
                   : QStringLiteral("Optional: triple Alt needs an X11 session. The "
                                    "screenshot button works without it."));
}

void ScreenshotService::reconnect() {
    if (!m_local) {
        m_local = std::make_unique<LocalKeyMonitor>();
        connect(m_local.get(), &KeyWatcher::keyEvent, this, &ScreenshotService::keyEvent);
    }
    if (m_systemKeys && !m_systemKeys->active()) {
        m_systemKeys.reset();
    }
    if (!m_systemKeys && m_shell) {
        m_systemKeys = m_shell->watchKeys();
        if (m_systemKeys) {
            // While one of Quillet's windows has the keyboard, the local filter
            // gets the keys: the same tap is never counted twice. (Qt can
            // still call itself active when no window of ours has the focus.)
            connect(m_systemKeys.get(), &KeyWatcher::keyEvent, this,
                    [this](const KeyboardEvent& event) {
                        if (!QGuiApplication::focusWindow()) {
                            keyEvent(event);
                        }
                    });
            // Queued: a watcher is not destroyed inside its own signal.
            connect(m_systemKeys.get(), &KeyWatcher::lost, this, &ScreenshotService::reconnect,
                    Qt::QueuedConnection);
        }
    }
    setShortcutReady(m_systemKeys != nullptr);
}

void ScreenshotService::keyEvent(const KeyboardEvent& event) {
    if (m_recognizer.consume(event.alt, event.otherModifier, event.keyDown, HostClock::now())) {
        setMode(ScreenshotMode::area);
        capture();
    }
}

Task<void> ScreenshotService::takeScreenshot(ScreenshotMode mode, ScreenshotScreens screens) {
    // Lets the window manager and the compositor take the hidden panel off
    // the screen before the tool looks at it.
    co_await delay(200ms);

    ScreenshotToolResult result;
    try {
        result = co_await m_tool.take(mode, screens);
    } catch (...) {
        fail(Error::from(std::current_exception()));
        co_return;
    }
    switch (result.kind) {
    case ScreenshotToolResult::Kind::picture:
        save(result.picture);
        break;
    case ScreenshotToolResult::Kind::cancelled:
        setNeedsPermission(false);
        setMessage(QCoreApplication::translate("ScreenshotService", "Screenshot canceled"));
        setCapturing(false);
        break;
    case ScreenshotToolResult::Kind::failed:
        m_failed = true;
        setNeedsPermission(true);
        setMessage(QCoreApplication::translate("ScreenshotService", "Capture failed: ") +
                   firstCharacters(result.reason.trimmed(), errorTextLimit));
        setCapturing(false);
        break;
    }
}

void ScreenshotService::save(const QImage& picture) {
    try {
        const QString path = newScreenshotPath(screenshotFolder());
        writeAtomically(path, encodePng(picture));
        const bool copied = copyToClipboard(picture);
        setLastURL(path);
        setMessage(copied ? QCoreApplication::translate("ScreenshotService",
                                                        "Saved to Pictures and copied to clipboard")
                          : QCoreApplication::translate("ScreenshotService",
                                                        "Saved to Pictures; clipboard unavailable"),
                   true);
        setCapturing(false);
    } catch (const Error& error) {
        fail(error);
    }
}

void ScreenshotService::fail(const Error& error) {
    m_failed = true;
    setMessage(failedBecause(error.description()));
    setCapturing(false);
}

void ScreenshotService::setMessage(const QString& message, bool result) {
    if (m_message != message) {
        m_message = message;
        emit messageChanged();
    }
    if (m_showsResult != result) {
        m_showsResult = result;
        emit showsResultChanged();
    }
}

void ScreenshotService::setCapturing(bool capturing) {
    if (m_capturing != capturing) {
        m_capturing = capturing;
        emit capturingChanged();
    }
}

void ScreenshotService::setLastURL(const QString& lastURL) {
    if (m_lastURL != lastURL) {
        m_lastURL = lastURL;
        emit lastURLChanged();
    }
}

void ScreenshotService::setNeedsPermission(bool needsPermission) {
    if (m_needsPermission != needsPermission) {
        m_needsPermission = needsPermission;
        emit needsPermissionChanged();
    }
}

void ScreenshotService::setShortcutReady(bool shortcutReady) {
    if (m_shortcutReady != shortcutReady) {
        m_shortcutReady = shortcutReady;
        emit shortcutReadyChanged();
    }
}

} // namespace quillet
