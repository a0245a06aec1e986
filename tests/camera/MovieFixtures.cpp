#include "MovieFixtures.h"

#include "capture/StreamMovieWriter.h"
#include "platform/ffmpeg/FFmpegHandles.h"
#include "platform/ffmpeg/FFmpegMovieFileWriter.h"
#include "support/InputKeepingWriter.h"
#include "support/MovieDecoding.h"
#include "support/RunTask.h"
#include "writer/TestSamples.h"

#include <QFile>
#include <QProcess>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>

namespace quillet::test {

namespace {

using ffmpeg::InputFormatPtr;
using ffmpeg::PacketPtr;

// The movie, or a failure of the test and null.
InputFormatPtr openOrFail(const QString& path) {
    try {
        return openMovie(path);
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
        return nullptr;
    }
}

} // namespace

bool recordScreen(const QString& path, int width, int height, int fps,
                  const std::vector<ScreenFrame>& frames, double seconds,
                  std::optional<FixtureSound> sound) {
    const double origin = 100.0;
    std::atomic<double> clock{origin};
    InputKeepingWriter* file = nullptr;
    std::vector<Error> failures;
    auto writer = StreamMovieWriter::create(
        path, width, height, fps, {}, {},
        [&](StreamMovieWriter*, const Error& e) { failures.push_back(e); },
        [&](const QString& p) {
            auto w = std::make_unique<InputKeepingWriter>(
                std::make_unique<ffmpeg::FFmpegMovieFileWriter>(p));
            file = w.get();
            return w;
        },
        [&] { return clock.load(); });
    auto feed = [&](const SampleBuffer& s, size_t input) {
        while (!file->inputs[input]->isReadyForMoreMediaData()) {
            std::this_thread::yield();
        }
        writer->queue().sync([&] { writer->consume(s, s.type); });
    };
    size_t next = 0;
    int64_t first = 0;
    for (int step = 0; step * 0.01 < seconds - 1e-9; ++step, first += 480) {
        const double t = step * 0.01;
        clock = origin + t;
        while (next < frames.size() && frames[next].time <= t + 1e-9) {
            feed(screenFrame(origin + frames[next].time, frames[next].colour, width, height,
                             FrameStatus::complete, QRectF(0, 0, width, height)),
                 0);
            ++next;
        }
        if (sound) {
            const float level = t + 1e-9 >= sound->audioFrom ? sound->audioLevel : 0.0f;
            feed(tone(StreamOutputType::audio, origin + t, 480, sound->audioHz, level, 2, 48000,
                      first),
                 1);
            feed(tone(StreamOutputType::microphone, origin + t, 480, sound->microphoneHz,
                      sound->microphoneLevel, 1, 48000, first),
                 2);
        }
    }
    clock = origin + seconds;
    runTask(writer->finish(origin + seconds), 60000);
    EXPECT_TRUE(failures.empty());
    return failures.empty() && QFile::exists(path);
}

bool runFfmpeg(const QStringList& arguments) {
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                             QStringLiteral("error"), QStringLiteral("-y")} +
                     arguments);
    // A tool that cannot be started, runs longer than two minutes, crashes or exits with an error
    // code all count as failure.
    const bool ok = ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit &&
                    ffmpeg.exitCode() == 0;
    EXPECT_TRUE(ok) << "ffmpeg " << arguments.join(' ').toStdString() << ": "
                    << ffmpeg.readAllStandardError().toStdString();
    return ok;
}

QColor Picture::colourAt(int x, int yPos) const {
    // Clearing the lowest bit moves to the block's top left pixel, so (5, 3) becomes (4, 2).
    x &= ~1;
    yPos &= ~1;
    double luma = 0;
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 2; ++i) {
            luma += y[size_t(yPos + j) * size_t(width) + size_t(x + i)];
        }
    }
    // One chroma sample serves four pixels: the block at (4, 2) reads row 1, column 2 of planes
    // that are half as wide.
    const size_t c = size_t(yPos / 2) * size_t(width / 2) + size_t(x / 2);
    // Studio range puts black at 16 and white at 235, so 235 gives 219 / 219 = 1. Chroma is
    // centred on 128, and a grey has U and V of 0.
    const double Y = (luma / 4 - 16) / 219;
    const double U = (u[c] - 128.0) / 224;
    const double V = (v[c] - 128.0) / 224;
    // Decoded values can fall slightly outside the colour cube, so each channel is clamped after
    // rounding.
    auto channel = [](double value) {
        return std::clamp(static_cast<int>(std::lround(value * 255)), 0, 255);
    };
    return QColor(channel(Y + 1.5748 * V), channel(Y - 0.187324 * U - 0.468124 * V),
                  channel(Y + 1.8556 * U));
}

// When decoding breaks off, the test fails but the pictures read so far are still returned.
std::vector<Picture> decodePictures(const QString& path) {
    std::vector<Picture> out;
    InputFormatPtr in = openOrFail(path);
    if (!in) {
        return out;
    }
    const int index = av_find_best_stream(in.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) {
        ADD_FAILURE() << "no video in " << path.toStdString();
        return out;
    }
    const AVRational base = in->streams[index]->time_base;
    try {
        decodeStream(*in, index, [&](const AVFrame& frame) {
            EXPECT_EQ(frame.format, AV_PIX_FMT_YUV420P);
            Picture p;
            p.time = frame.best_effort_timestamp * av_q2d(base);
            p.width = frame.width;
            p.height = frame.height;
            for (int plane = 0; plane < 3; ++plane) {
                const int w = plane ? p.width / 2 : p.width;
                const int h = plane ? p.height / 2 : p.height;
                auto& dest = plane == 0 ? p.y : plane == 1 ? p.u : p.v;
                dest.resize(size_t(w) * size_t(h));
                for (int row = 0; row < h; ++row) {
                    // Copied row by row, because a decoded row may be padded beyond the picture's
                    // width while the planes kept here are packed.
                    std::copy_n(frame.data[plane] + row * frame.linesize[plane], w,
                                dest.begin() + std::ptrdiff_t(row) * w);
                }
            }
            out.push_back(std::move(p));
        });
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
    std::sort(out.begin(), out.end(),
              [](const Picture& a, const Picture& b) { return a.time < b.time; });
    return out;
}

// The pictures must be in time order. A time before the first picture gives the first one, and an
// empty list gives a shared blank picture. Otherwise the reference points into the caller's vector
// and lives only as long as that does.
const Picture& pictureAt(const std::vector<Picture>& pictures, double time) {
    static const Picture none;
    const Picture* shown = pictures.empty() ? &none : &pictures.front();
    for (const Picture& p : pictures) {
        if (p.time <= time + 1e-6) {
            shown = &p;
        }
    }
    return *shown;
}

std::vector<PacketInfo> packetsOf(const QString& path, int stream) {
    std::vector<PacketInfo> out;
    InputFormatPtr in = openOrFail(path);
    if (!in) {
        return out;
    }
    const AVRational base = in->streams[stream]->time_base;
    const AVRational micro{1, 1000000};
    PacketPtr packet(av_packet_alloc());
    while (av_read_frame(in.get(), packet.get()) >= 0) {
        if (packet->stream_index == stream) {
            out.push_back({av_rescale_q(packet->pts, base, micro),
                           av_rescale_q(packet->dts, base, micro),
                           av_rescale_q(packet->duration, base, micro), packet->size});
        }
        // The one packet is reused, so its data is released before the next read.
        av_packet_unref(packet.get());
    }
    return out;
}

int64_t containerDuration(const QString& path) {
    InputFormatPtr in = openOrFail(path);
    return in ? in->duration : -1;
}

// Each channel is judged alone and the limit is included: with 14, reds of 100 and 114 are near,
// 100 and 115 are not.
bool near(QColor a, QColor b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

std::string describe(QColor c) {
    return std::to_string(c.red()) + "," + std::to_string(c.green()) + "," +
           std::to_string(c.blue());
}

} // namespace quillet::test
