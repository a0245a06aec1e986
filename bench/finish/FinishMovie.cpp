// Saves one finished file of a movie with Quillet's finishing engine and
// prints how long it took and how large the file is.
//
//   finish_movie MOVIE OUT mp4|webm|gif FROM TO [GIF_FPS GIF_WIDTH]
//
// FINISH_GIF_PALETTE_MB sets GifSettings::paletteBytes. FINISH_INPUT=on
// draws clicks, keys and the zoom of a presenter's input (a click every 3 s
// somewhere else, a shortcut every 4 s), FINISH_INPUT=marks the same
// without the zoom; FINISH_INPUT=unseen only a ring
// after the movie's end, which costs the frame-by-frame encode and nothing
// drawn.
#include "input/InputOverlayPlan.h"
#include "platform/ffmpeg/FFmpegMovieFinishing.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavutil/log.h>
}

using namespace quillet;

int main(int argc, char** argv) {
    // The captions' text is laid out with the application's fonts; no
    // screen is needed for that.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    if (argc != 6 && argc != 8) {
        std::fprintf(stderr, "usage: finish_movie MOVIE OUT mp4|webm|gif FROM TO [FPS WIDTH]\n");
        return 2;
    }
    FinishChoice choice;
    choice.format = !std::strcmp(argv[3], "webm")  ? FinishFormat::webm
                    : !std::strcmp(argv[3], "gif") ? FinishFormat::gif
                                                   : FinishFormat::mp4;
    const double from = std::atof(argv[4]);
    const double to = std::atof(argv[5]);
    choice.trim = MediaTimeRange{MediaTime::fromSeconds(from, 90000),
                                 MediaTime::fromSeconds(to - from, 90000)};
    if (argc == 8) {
        choice.gifFramesPerSecond = std::atoi(argv[6]);
        choice.gifWidth = std::atoi(argv[7]);
    }
    try {
        ffmpeg::FinishOptions options;
        // FINISH_GIF_PALETTE_MB: the memory for the pictures that share a
        // palette, to compare palettes per run with one per file.
        if (const char* mb = std::getenv("FINISH_GIF_PALETTE_MB")) {
            options.gif.paletteBytes = std::atoll(mb) * 1024 * 1024;
        }
        ffmpeg::FFmpegMovieFinishing finishing(options);
        if (std::getenv("FINISH_LOG")) {
            av_log_set_level(AV_LOG_DEBUG);
        }
        auto movie = finishing.openMovie(QString::fromLocal8Bit(argv[1]));
        if (const char* input = std::getenv("FINISH_INPUT")) {
            const QSize frame = movie->size();
            InputTimeline timeline;
            timeline.frame = frame;
            timeline.clicksAndKeys = true;
            if (!std::strcmp(input, "unseen")) {
                timeline.clicks.push_back({1e6, 1, true, QPointF(1, 1)});
            } else {
                const double seconds = movie->duration().seconds();
                for (int i = 0; 3.0 * i + 1 < seconds; ++i) {
                    const QPointF at(frame.width() * (0.1 + 0.8 * ((i * 7) % 10) / 10.0),
                                     frame.height() * (0.1 + 0.8 * ((i * 3) % 10) / 10.0));
                    timeline.clicks.push_back({3.0 * i + 1, 1, true, at});
                    timeline.clicks.push_back({3.0 * i + 1.1, 1, false, at});
                }
                for (int i = 0; 4.0 * i + 2 < seconds; ++i) {
                    timeline.keys.push_back({4.0 * i + 2, "T", false, true, true, false, false});
                }
            }
            movie->setInputOverlays(InputOverlayPlan::plan(timeline, frame));
            choice.showClicks = choice.showKeys = true;
            choice.zoomToClicks = std::strcmp(input, "marks") != 0;
        }
        const auto estimateStart = std::chrono::steady_clock::now();
        const int64_t estimate = movie->estimateBytes(choice);
        const double estimateSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - estimateStart).count();
        const auto start = std::chrono::steady_clock::now();
        movie->save(choice, QString::fromLocal8Bit(argv[2]), {}, {});
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("wall_s=%.3f bytes=%lld estimate=%lld estimate_s=%.3f\n", wall,
                    static_cast<long long>(QFileInfo(QString::fromLocal8Bit(argv[2])).size()),
                    static_cast<long long>(estimate), estimateSeconds);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "finish_movie: %s\n", e.what());
        return 1;
    }
    return 0;
}
