#include "LinuxCapturePlatform.h"

#include "LinuxMovieFinishing.h"
#include "base/Awaitables.h"
#include "platform/ffmpeg/FFmpegMedia.h"
#include "platform/ffmpeg/FFmpegMediaServices.h"
#include "platform/ffmpeg/InterruptedMovie.h"
#include "platform/pulse/PulseDevices.h"
#include "platform/pulse/PulseSourceWatch.h"
#include "platform/v4l2/CameraModes.h"
#include "platform/v4l2/SyntheticCamera.h"
#include "platform/v4l2/V4L2CameraSession.h"
#include "platform/v4l2/V4L2Devices.h"

#include <QFile>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QStandardPaths>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace quillet {

namespace {
// Takes the path by value, so the coroutine keeps its own copy and does not depend on the string
// loadDuration() was given.
Task<double> durationInBackground(QString path) {
    co_return co_await inBackground([path] { return ffmpeg::movieDuration(path); });
}

Task<bool> accessInBackground(MediaType type) {
    if (type == MediaType::audio) {
        co_return co_await inBackground([] { return pulse::canRecord(); });
    }
    // A cameraAccess() answer other than denied counts as access. A synthetic camera needs no
    // device, so the nodes are not checked when there is one.
    const bool synthetic = v4l2::syntheticCameraFromEnvironment().has_value();
    co_return co_await inBackground(
        [synthetic] { return synthetic || v4l2::cameraAccess() != v4l2::CameraAccess::denied; });
}

// The V4L2 node of the camera with that id now, at its best mode.
v4l2::CameraSource deviceSource(const QString& uniqueID) {
    // Looked up by id on each call, because a camera that is plugged in again can get another
    // /dev/video number.
    QString node;
    for (const v4l2::V4L2Camera& camera : v4l2::cameraNodes()) {
        if (camera.device.uniqueID == uniqueID) {
            node = camera.node;
            break;
        }
    }
    if (node.isEmpty()) {
        throw cameraError(CameraErrorCode::notConnected);
    }
    const QByteArray path = QFile::encodeName(node);
    // Opened just to list the modes; the source returned carries the path, not this descriptor.
    const int fd = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        throw v4l2::cameraOpenError(AVERROR(errno));
    }
    const std::optional<v4l2::CameraMode> mode = v4l2::bestCameraMode(v4l2::listCameraModes(fd));
    ::close(fd);
    // The descriptor is closed by now, so this throw does not leak it.
    if (!mode) {
        throw cameraError(CameraErrorCode::unavailable);
    }
    v4l2::CameraSource source{"v4l2", path.toStdString(), {}};
    // A mode of 1280x720 at 30000/1001 gives "1280x720" and "30000/1001"; the rate stays a
    // fraction, as a decimal would round it.
    source.options = {
        {"video_size", std::to_string(mode->width) + "x" + std::to_string(mode->height)},
        {"framerate",
         std::to_string(mode->rateNumerator) + "/" + std::to_string(mode->rateDenominator)},
        {"input_format", v4l2::inputFormatName(mode->pixelFormat)},
    };
    return source;
}
} // namespace

LinuxCapturePlatform::LinuxCapturePlatform()
    : m_media(std::make_shared<ffmpeg::FFmpegMediaServices>())
    , m_finishing(std::make_shared<LinuxMovieFinishing>()) {}
LinuxCapturePlatform::~LinuxCapturePlatform() = default;

std::unique_ptr<MovieFileWriter> LinuxCapturePlatform::makeMovieFileWriter(const QString& path) {
    return ffmpeg::makeMovieFileWriter(path);
}

Task<double> LinuxCapturePlatform::loadDuration(const QString& path) {
    return durationInBackground(path);
}

Task<void> LinuxCapturePlatform::completeInterruptedMovie(const QString& path) {
    co_await inBackground([path] {
        if (ffmpeg::isInterruptedMovie(path)) {
            ffmpeg::completeInterruptedMovie(path);
        }
    });
}

Task<bool> LinuxCapturePlatform::requestAccess(MediaType type) {
    return accessInBackground(type);
}

std::vector<CaptureDevice> LinuxCapturePlatform::microphones() {
    return pulse::microphones();
}

bool LinuxCapturePlatform::soundServerRunning() {
    return pulse::soundServerRunning();
}

std::vector<CaptureDevice> LinuxCapturePlatform::cameras() {
    std::vector<CaptureDevice> found = v4l2::cameras();
    if (auto synthetic = v4l2::syntheticCameraFromEnvironment()) {
        found.push_back(v4l2::syntheticCameraDevice(*synthetic));
    }
    return found;
}

// The synthetic camera comes last in cameras(), so it is the default only when no V4L2 camera is
// found.
std::optional<CaptureDevice> LinuxCapturePlatform::defaultCamera() {
    std::vector<CaptureDevice> found = cameras();
    if (found.empty()) {
        return std::nullopt;
    }
    return found.front();
}

std::unique_ptr<CameraSession>
LinuxCapturePlatform::makeCameraSession(const CaptureDevice& device) {
    const std::optional<v4l2::SyntheticCameraMode> synthetic =
        v4l2::syntheticCameraOf(device.uniqueID);
    if (synthetic) {
        // Only while the environment offers it.
        if (v4l2::syntheticCameraFromEnvironment() != synthetic) {
            throw cameraError(CameraErrorCode::notConnected);
        }
        const std::string graph = v4l2::syntheticCameraGraph(*synthetic);
        return std::make_unique<v4l2::V4L2CameraSession>(device, [graph] {
            return v4l2::CameraSource{"lavfi", graph, {}};
        });
    }
    const auto known = v4l2::cameras();
    if (std::none_of(known.begin(), known.end(),
                     [&](const CaptureDevice& d) { return d.uniqueID == device.uniqueID; })) {
        throw cameraError(CameraErrorCode::notConnected);
    }
    // The function outlives this call, so it holds a copy of the id, not the reference to the
    // device.
    const QString id = device.uniqueID;
    return std::make_unique<v4l2::V4L2CameraSession>(device, [id] { return deviceSource(id); });
}

namespace {
// Microphones through the sound server's events; cameras as their nodes
// appear in and vanish from /dev (inotify, on the main thread).
class LinuxDeviceWatch final : public DeviceWatch {
public:
    // m_sources copies the callback before the body moves it into the lambda. Other entries coming
    // or going in /dev call it too, so it can run when the list of cameras is the same as before.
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

bool LinuxCapturePlatform::openPrivacyPane(const QString& anchor) {
    const QStringList desktops =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    const bool gnome = std::any_of(desktops.begin(), desktops.end(), [](const QString& d) {
        return d.compare(QLatin1String("GNOME"), Qt::CaseInsensitive) == 0 ||
               d.compare(QLatin1String("Unity"), Qt::CaseInsensitive) == 0;
    });
    const QString settings = QStandardPaths::findExecutable(QStringLiteral("gnome-control-center"));
    if (!gnome || settings.isEmpty()) {
        return false; // no privacy settings we know of on this desktop
    }
    const QString panel = anchor.toLower();
    const bool known = panel == QLatin1String("camera") || panel == QLatin1String("microphone");
    return QProcess::startDetached(settings, {known ? panel : QStringLiteral("privacy")});
}

} // namespace quillet
