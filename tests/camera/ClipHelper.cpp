// A process the clip tests can kill or confine:
//   camera_clip_helper record FILE   records the synthetic camera into FILE
//       until killed, printing "began" and then the seconds recorded so far
//       after every picture;
//   camera_clip_helper open NODE     starts a V4L2 session on NODE and prints
//       the error it meets, or "opened".
#include "SyntheticSession.h"
#include "base/HostClock.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

using namespace quillet;

namespace {

class Announcer : public CameraClipDelegate {
public:
    void clipDidBeginRecording(CameraClipOutput&, const QString&, double hostTime) override {
        began = hostTime;
        std::printf("began\n");
        std::fflush(stdout);
    }
    void clipDidFinishRecording(CameraClipOutput&, const QString&,
                                const CameraClipEnd& end) override {
        std::printf("finished %s\n", end.error ? qPrintable(end.error->description()) : "");
        std::fflush(stdout);
    }
    std::atomic<double> began{0};
};

int record(const char* path) {
    auto session = test::syntheticSession({QSize(1280, 720), 30});
    session->startRunning();
    auto output = session->makeClipOutput();
    auto announcer = std::make_shared<Announcer>();
    output->startRecording(QString::fromLocal8Bit(path), announcer);
    int64_t read = session->picturesRead();
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (session->picturesRead() != read && announcer->began > 0) {
            read = session->picturesRead();
            std::printf("%.3f\n", HostClock::now() - announcer->began);
            std::fflush(stdout);
        }
    }
}

int open(const char* node) {
    v4l2::V4L2CameraSession session({QStringLiteral("test"), QStringLiteral("Test")}, [node] {
        return v4l2::CameraSource{"v4l2", node, {}};
    });
    try {
        session.startRunning();
        std::printf("opened\n");
    } catch (const Error& e) {
        std::printf("%s\n", qPrintable(e.description()));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "record") == 0) {
        return record(argv[2]);
    }
    if (argc == 3 && std::strcmp(argv[1], "open") == 0) {
        return open(argv[2]);
    }
    std::fprintf(stderr, "usage: camera_clip_helper record FILE | open NODE\n");
    return 2;
}
