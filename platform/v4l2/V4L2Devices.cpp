/*
 * Finds cameras by opening the video nodes of a device directory in numeric order and asking them
 * for their capabilities. cameraNodes gives a camera an id from its by-id link, its bus or its
 * node name and keeps the first node with that id; cameras drops the paths; cameraAccess only
 * tests whether a node opens. A descriptor lives in a DeviceFile for one loop turn, so none stays
 * open after a call.
 */
#include "V4L2Devices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <memory>
#include <sys/ioctl.h>
#include <unistd.h>

namespace quillet::v4l2 {

namespace {

// An open device node, closed on scope exit.
class DeviceFile {
public:
    // errno is saved at once because later calls may overwrite it. m_fd must stay declared before
    // m_error, since members are initialized in that order and open has to run first.
    explicit DeviceFile(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC))
        , m_error(m_fd < 0 ? errno : 0) {}
    ~DeviceFile() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    // A copy would close the same descriptor twice.
    DeviceFile(const DeviceFile&) = delete;
    DeviceFile& operator=(const DeviceFile&) = delete;

    int fd() const { return m_fd; }
    int error() const { return m_error; }

private:
    int m_fd;
    int m_error;
};

struct Node {
    QString path;
    int number = 0;
};

std::vector<Node> videoNodes(const QString& devices) {
    std::vector<Node> nodes;
    // Device nodes are neither regular files nor directories, so QDir lists them only with the
    // System filter.
    const QStringList names = QDir(devices).entryList({QStringLiteral("video*")}, QDir::System);
    for (const QString& name : names) {
        bool ok = false;
        // Skips the five letters of "video"; a name whose rest is not a number is left out.
        int number = name.mid(5).toInt(&ok);
        if (ok) {
            nodes.push_back({devices + QLatin1Char('/') + name, number});
        }
    }
    // Sorted by number, since by name video10 would come before video2. cameraNodes depends on
    // this order to let a device's lowest node stand for it.
    std::sort(nodes.begin(), nodes.end(),
              [](const Node& a, const Node& b) { return a.number < b.number; });
    return nodes;
}

bool isCapture(const v4l2_capability& caps) {
    // With V4L2_CAP_DEVICE_CAPS set, device_caps speaks for this node alone, while capabilities
    // covers the whole device and would let its metadata node pass as a capture node.
    uint32_t c = (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
    return (c & (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE)) != 0;
}

// Compares resolved paths, because the by-id entries are symbolic links. Sorting by name keeps the
// choice the same when several links lead to one node; the result is empty when none does.
QString byIdName(const QString& devices, const QString& node) {
    const QString canonical = QFileInfo(node).canonicalFilePath();
    QDir byId(devices + QStringLiteral("/v4l/by-id"));
    const auto links =
        byId.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& link : links) {
        if (link.canonicalFilePath() == canonical) {
            return link.fileName();
        }
    }
    return {};
}

// A fixed array from the driver may be filled without a closing zero, so the search for the end
// stops at `size`.
QString text(const __u8* bytes, size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char*>(bytes),
                             static_cast<int>(strnlen(reinterpret_cast<const char*>(bytes), size)));
}

// Empty when the file cannot be opened. Trimming matters: sysfs values end in a newline, which
// would spoil the comparison with "0" in cameraNodes.
QString readLine(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readLine()).trimmed();
}

} // namespace

std::vector<CaptureDevice> cameras(const QString& devices) {
    std::vector<CaptureDevice> found;
    for (V4L2Camera& camera : cameraNodes(devices)) {
        found.push_back(std::move(camera.device));
    }
    return found;
}

std::vector<V4L2Camera> cameraNodes(const QString& devices) {
    std::vector<V4L2Camera> found;
    for (const Node& node : videoNodes(devices)) {
        DeviceFile file(node.path);
        if (file.fd() < 0) {
            // A camera we may not open is still listed, so that asking for
            // access can say so; sysfs tells its name and its first node.
            const QString sys =
                QStringLiteral("/sys/class/video4linux/") + QFileInfo(node.path).fileName();
            if ((file.error() == EACCES || file.error() == EPERM) &&
                readLine(sys + QStringLiteral("/index")) == QLatin1String("0")) {
                QString id = byIdName(devices, node.path);
                if (id.isEmpty()) {
                    // The bus is known only once a node is open, so the node's name takes its
                    // place here.
                    id = QStringLiteral("v4l2:") + QFileInfo(node.path).fileName();
                }
                QString name = readLine(sys + QStringLiteral("/name"));
                found.push_back({{id, name.isEmpty() ? id : name}, node.path});
            }
            continue;
        }
        v4l2_capability caps{};
        // Nodes that do not answer, or that cannot capture, are no cameras and are passed over.
        if (ioctl(file.fd(), VIDIOC_QUERYCAP, &caps) < 0 || !isCapture(caps)) {
            continue;
        }
        QString id = byIdName(devices, node.path);
        if (id.isEmpty()) {
            QString bus = text(caps.bus_info, sizeof caps.bus_info);
            id = QStringLiteral("v4l2:") + (bus.isEmpty() ? QFileInfo(node.path).fileName() : bus);
        }
        if (std::any_of(found.begin(), found.end(),
                        [&](const V4L2Camera& c) { return c.device.uniqueID == id; })) {
            // One device with several capture nodes (metadata, a second
            // format): the first node stands for it.
            continue;
        }
        QString name = text(caps.card, sizeof caps.card);
        found.push_back({{id, name.isEmpty() ? id : name}, node.path});
    }
    return found;
}

// Opening a node is the whole test; whether it captures is not asked. One that opens, or is busy,
// settles the answer as granted even after others refused. Denied takes a refusal and no such
// node, and other errors count as no camera.
CameraAccess cameraAccess(const QString& devices) {
    bool refused = false;
    for (const Node& node : videoNodes(devices)) {
        DeviceFile file(node.path);
        if (file.fd() >= 0) {
            return CameraAccess::granted;
        }
        if (file.error() == EACCES || file.error() == EPERM) {
            refused = true;
        } else if (file.error() == EBUSY) {
            return CameraAccess::granted; // there, and ours to ask for later
        }
    }
    return refused ? CameraAccess::denied : CameraAccess::noCamera;
}

} // namespace quillet::v4l2
