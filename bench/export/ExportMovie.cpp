// Exports the benchmark's recording with Quillet's own export and prints how
// long it took and how much processor time it used.
//
//   export_movie SCREEN CAMERA OUT [--no-drawings | --no-camera]
#include "ExportScene.h"
#include "base/ProcessMemory.h"
#include "bench/CpuSeconds.h"
#include "camera/CameraExport.h"
#include "platform/ffmpeg/FFmpegMediaServices.h"
#include "support/RunTask.h"

#include <QGuiApplication>
#include <chrono>
#include <cstdio>
#include <cstring>

using namespace quillet;
using bench::ExportScene;

namespace {} // namespace

int main(int argc, char** argv) {
    // As Quillet's own main() does.
    keepLargeBlocksMapped();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: export_movie SCREEN CAMERA OUT [--no-drawings | --no-camera]\n");
        return 2;
    }
    const bool drawings = !(argc > 4 && std::strcmp(argv[4], "--no-drawings") == 0);
    const bool camera = !(argc > 4 && std::strcmp(argv[4], "--no-camera") == 0);
    const QString screen = QString::fromLocal8Bit(argv[1]);
    const QString clip = QString::fromLocal8Bit(argv[2]);
    const QString out = QString::fromLocal8Bit(argv[3]);
    auto media = std::make_shared<ffmpeg::FFmpegMediaServices>();
    const double cpu = bench::cpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    try {
        test::runTask(CameraExport::exportMovie(
                          media, screen, out, ExportScene::placements(), ExportScene::fps,
                          drawings ? ExportScene::drawings() : AnnotationTimeline{},
                          camera
                              ? std::vector<RecordedCameraClip>{{clip, 0.0, ExportScene::seconds}}
                              : std::vector<RecordedCameraClip>{}),
                      3600 * 1000);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "export_movie: %s\n", e.what());
        return 1;
    }
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("wall_s=%.3f cpu_s=%.3f\n", wall, bench::cpuSeconds() - cpu);
    return 0;
}
