#include "LinuxCapturePlatform.h"

#include "base/Awaitables.h"
#include "platform/ffmpeg/FFmpegMedia.h"
#include "platform/pulse/PulseDevices.h"
#include "platform/pulse/PulseSourceWatch.h"
#include "platform/v4l2/V4L2Devices.h"

#include <QFileSystemWatcher>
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

LinuxCapturePlatform::LinuxCapturePlatform() = default;
LinuxCapturePlatform::~LinuxCapturePlatform() = default;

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

namespace {
// Microphones through the sound server's events; cameras as their nodes
// appear in and vanish from /dev (inotify, on the main thread).
class LinuxDeviceWatch final : public DeviceWatch {
public:
    explicit LinuxDeviceWatch(std::function<void()> changed)
        : m_sources(changed) {
        m_nodes.addPath(QStringLiteral("/dev"));
        QObject::connect(&m_nodes, &QFileSystemWatcher::directoryChanged,
                         [changed = std::move(changed)] { changed(); });
    }

private:
    pulse::PulseSourceWatch m_sources;
    QFileSystemWatcher m_nodes;
};
} // namespace

std::unique_ptr<DeviceWatch> LinuxCapturePlatform::watchDevices(std::function<void()> changed) {
    return std::make_unique<LinuxDeviceWatch>(std::move(changed));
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
