// Prints the quality of a recording of the benchmark's screen content:
//   writer_psnr FILE [--still]
#include "MoviePsnr.h"

#include <QGuiApplication>
#include <cstdio>

using namespace quillet;

int main(int argc, char** argv) {
    // Must be set before QGuiApplication is constructed, which picks the platform plugin;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: writer_psnr FILE [--still] [--size=WxH]\n");
        return 2;
    }
    bool still = false;
    int width = 1920, height = 1080;
    for (int i = 2; i < argc; ++i) {
        QByteArray a(argv[i]);
        if (a == "--still") {
            still = true;
        } else if (a.startsWith("--size=")) {
            // "--size=1280x720" splits into 1280 and 720; a missing part becomes 0.
            auto parts = a.mid(7).split('x');
            width = parts.value(0).toInt();
            height = parts.value(1).toInt();
        }
    }
    // The size must be that of the painted screen, because the page layout and the window's path
    // depend on it.
    bench::ScreenContent content(width, height);
    auto r = bench::moviePsnr(QString::fromLocal8Bit(argv[1]), content, still);
    std::printf("psnr_rgb=%.2f psnr_y=%.2f frames=%d unmatched=%d\n", r.psnr, r.psnrY, r.frames,
                r.unmatched);
    // Unmatched frames do not affect the exit status; only a movie with no decoded frame fails.
    return r.frames > 0 ? 0 : 1;
}
