#include "LinuxCapturePlatform.h"

#include "LinuxCaptureStream.h"
#include "base/Awaitables.h"
#include "platform/ffmpeg/FFmpegMedia.h"
#include "platform/ffmpeg/FFmpegMediaServices.h"
#include "platform/pulse/PulseDevices.h"
#include "platform/v4l2/V4L2Devices.h"
#include "platform/x11/X11ContentFilters.h"
#include "platform/x11/X11Windows.h"

#include <QProcess>
#include <QStandardPaths>

namespace quillet {

namespace {
Task<double> durationInBackground(QString path) {
    co_return co_await inBackground([path] { return ffmpeg::movieDuration(path); });
}

Task<bool> accessInBackground(MediaType type) {
    if (type == MediaType::audio) {
        co_return co_await inBackground([] { return pulse::canRecord(); });
    }
    co_return co_await inBackground(
        [] { return v4l2::cameraAccess() != v4l2::CameraAccess::denied; });
}
} // namespace

LinuxCapturePlatform::LinuxCapturePlatform()
    : m_media(std::make_shared<ffmpeg::FFmpegMediaServices>()) {}
LinuxCapturePlatform::~LinuxCapturePlatform() = default;

ContentFilter LinuxCapturePlatform::displayFilter(const CaptureDisplay& display) {
    return x11::wholeDisplayFilter(display);
}

std::unique_ptr<CaptureStream>
LinuxCapturePlatform::makeStream(const ContentFilter& filter,
                                 const StreamConfiguration& configuration,
                                 StreamDelegate* delegate) {
    return std::make_unique<LinuxCaptureStream>(filter, configuration, delegate);
}

std::unique_ptr<MovieFileWriter> LinuxCapturePlatform::makeMovieFileWriter(const QString& path) {
    return ffmpeg::makeMovieFileWriter(path);
}

Task<double> LinuxCapturePlatform::loadDuration(const QString& path) {
    return durationInBackground(path);
}

Task<bool> LinuxCapturePlatform::requestAccess(MediaType type) {
    return accessInBackground(type);
}

std::vector<CaptureDevice> LinuxCapturePlatform::microphones() {
    return pulse::microphones();
}

std::vector<CaptureDevice> LinuxCapturePlatform::cameras() {
    return v4l2::cameras();
}

bool LinuxCapturePlatform::supportsDrawingTools() {
    try {
        auto connection = x11::X11Connection::open();
        return x11::compositingManagerRunning(*connection);
    } catch (const Error&) {
        return false;
    }
}

void LinuxCapturePlatform::openPrivacyPane(const QString& anchor) {
    const QStringList desktops =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    const bool gnome = std::any_of(desktops.begin(), desktops.end(), [](const QString& d) {
        return d.compare(QLatin1String("GNOME"), Qt::CaseInsensitive) == 0 ||
               d.compare(QLatin1String("Unity"), Qt::CaseInsensitive) == 0;
    });
    const QString settings = QStandardPaths::findExecutable(QStringLiteral("gnome-control-center"));
    if (!gnome || settings.isEmpty()) {
        return; // no privacy settings we know of on this desktop
    }
    const QString panel = anchor.toLower();
    const bool known = panel == QLatin1String("camera") || panel == QLatin1String("microphone");
    QProcess::startDetached(settings, {known ? panel : QStringLiteral("privacy")});
}

} // namespace quillet
