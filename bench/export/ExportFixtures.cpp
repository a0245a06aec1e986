// Makes the export benchmark's inputs in a folder: Screen.mp4 written by our
// own stream movie writer (variable frame rate: only changed frames, system
// audio and a microphone, so the mix and both sources as sound tracks), and
// mask.png, the bubble's rounded shape for the peer's overlay. The camera clip
// is made by the ffmpeg tool (bench/export/run).
//
//   export_fixtures FOLDER
#include "ExportScene.h"
#include "bench/writer/ScreenContent.h"
#include "camera/CameraBubble.h"
#include "capture/StreamMovieWriter.h"
#include "platform/ffmpeg/FFmpegMovieFileWriter.h"
#include "support/InputKeepingWriter.h"
#include "support/RunTask.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>

using namespace quillet;
using bench::ExportScene;
using test::InputKeepingWriter;

namespace {

// Produces two files in the given folder, and main() stops at the first that fails. writeScreen
// plays a whole recording against a simulated clock, feeding tones and rendered pages to the movie
// writer, so nothing waits for real time to pass. frameAt and soundAt wrap raw pictures and
// samples as captured ones, stamped in host time. writeMask paints one shape and saves it in
// greyscale.
SampleBuffer frameAt(double host, std::shared_ptr<const PixelBuffer> pixels) {
    SampleBuffer s;
    s.type = StreamOutputType::screen;
    s.presentationTime = MediaTime::fromSeconds(host, SampleBuffer::hostTimescale);
    s.duration = MediaTime(1, ExportScene::fps);
    s.attachments.push_back(FrameInfo{0, QRectF(0, 0, ExportScene::width, ExportScene::height)});
    s.pixels = std::move(pixels);
    return s;
}

// Makes a 10 ms block: 480 samples at 48000 Hz, interleaved, with the same value in each channel.
// "first" is the running sample index, so the sine continues across blocks (0, 480, 960 and so on)
// without a jump in phase.
SampleBuffer soundAt(StreamOutputType type, double host, int channels, double frequency,
                     int64_t first) {
    SampleBuffer s;
    s.type = type;
    s.presentationTime = MediaTime::fromSeconds(host, SampleBuffer::hostTimescale);
    s.duration = MediaTime(480, 48000);
    auto audio = std::make_shared<AudioBuffer>();
    audio->sampleRate = 48000;
    audio->channels = channels;
    audio->samples.resize(480 * size_t(channels));
    for (int i = 0; i < 480; ++i) {
        const float v = 0.2f * float(std::sin(2 * M_PI * frequency * double(first + i) / 48000));
        for (int c = 0; c < channels; ++c) {
            audio->samples[size_t(i * channels + c)] = v;
        }
    }
    s.audio = std::move(audio);
    return s;
}

bool writeScreen(const QString& path) {
    // Host time at which the recording begins. All stamps are offsets from it: frame 30 is stamped
    // 1001.0.
    const double origin = 1000.0;
    std::atomic<double> clock{origin};
    // Set by the factory below and not owned here. feed() reads it, so the factory must have run
    // before the first sample and the writer must still be alive.
    InputKeepingWriter* file = nullptr;
    bool failed = false;
    auto writer = StreamMovieWriter::create(
        path, ExportScene::width, ExportScene::height, ExportScene::fps, {}, {},
        [&](StreamMovieWriter*, const Error& e) {
            std::fprintf(stderr, "export_fixtures: %s\n", e.what());
            failed = true;
        },
        [&](const QString& p) {
            // The wrapper keeps the inputs reachable, which feed() needs to see whether each can
            // take more.
            auto w = std::make_unique<InputKeepingWriter>(
                std::make_unique<ffmpeg::FFmpegMovieFileWriter>(p));
            file = w.get();
            return w;
        },
        [&] { return clock.load(); });
    // Input 0 is the screen, 1 the system audio and 2 the microphone. Waiting for readiness holds
    // the loop to the encoder's pace, since samples come faster than real time. The wait stays
    // outside the writer's queue, and consume() runs on it.
    auto feed = [&](const SampleBuffer& s, size_t input) {
        while (!file->inputs[input]->isReadyForMoreMediaData()) {
            std::this_thread::yield();
        }
        writer->queue().sync([&] { writer->consume(s, s.type); });
    };
    const bench::ScreenContent content(ExportScene::width, ExportScene::height);
    int64_t page = 0;
    int64_t sound = 0;
    const int frames = int(ExportScene::seconds * ExportScene::fps);
    for (int n = 0; n < frames; ++n) {
        const double t = double(n) / ExportScene::fps;
        // Brings the sound up to the frame's time first. For frame 1, at 0.033 s, that is four
        // blocks, at 0, 0.01, 0.02 and 0.03 s; for frame 0 it is none.
        while (double(sound) / 48000 < t) {
            const double at = origin + double(sound) / 48000;
            clock = at;
            feed(soundAt(StreamOutputType::audio, at, 2, 440, sound), 1);
            feed(soundAt(StreamOutputType::microphone, at, 1, 660, sound), 2);
            sound += 480;
        }
        // With 30 fps, screenChanges() holds for frames 0 to 17 of every 120. Other frames are not
        // fed at all, which makes the frame rate variable, and the page advances only with a fed
        // frame.
        if (n == 0 || ExportScene::screenChanges(n)) {
            auto pixels = std::make_shared<PixelBuffer>(ExportScene::width, ExportScene::height);
            content.render(page++, pixels->data(), pixels->stride());
            clock = origin + t;
            feed(frameAt(origin + t, std::move(pixels)), 0);
        }
    }
    // The last picture fed is frame 1697, at about 56.6 s, so the end of the minute has to be
    // given explicitly.
    clock = origin + ExportScene::seconds;
    test::runTask(writer->finish(origin + ExportScene::seconds), 300000);
    return !failed;
}

// White inside the bubble of the benchmark's size, with its corner radius,
// antialiased.
bool writeMask(const QString& path) {
    // All placements have the same size, so the first one stands for the others.
    const QRectF bubble = CameraBubble::pixelRect(ExportScene::placements().front().rect,
                                                  {ExportScene::width, ExportScene::height});
    QImage mask(int(std::round(bubble.width())), int(std::round(bubble.height())),
                QImage::Format_ARGB32);
    mask.fill(Qt::black);
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    const double r = CameraBubble::cornerRadius(bubble);
    shape.addRoundedRect(QRectF(0, 0, mask.width(), mask.height()), r, r);
    p.fillPath(shape, Qt::white);
    // The painter must let go of the image before it is converted and saved.
    p.end();
    return mask.convertToFormat(QImage::Format_Grayscale8).save(path);
}

} // namespace

int main(int argc, char** argv) {
    // Must come before the application object, which picks its platform plugin when constructed;
    // no display is needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: export_fixtures FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!writeScreen(folder.filePath(QStringLiteral("Screen.mp4"))) ||
        !writeMask(folder.filePath(QStringLiteral("mask.png")))) {
        return 1;
    }
    return 0;
}
