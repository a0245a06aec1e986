// The finished files of a recording, read back by decoding them: a trimmed
// MP4 keeps exactly the painter's frames between the handles with the sound
// in step and the rest copied as it was, a WebM is VP9 and Opus in step, a
// GIF has the frames, delays and size chosen; the estimates come near the
// files, the preview shows the picture at a time, and a cancelled or failed
// save leaves nothing behind.
#include "PainterMovie.h"
#include "base/Error.h"
#include "camera/MovieFixtures.h"
#include "platform/ffmpeg/FFmpegMovieFinishing.h"
#include "support/MovieDecoding.h"
#include "writer/MovieProbe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace quillet::test {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 360;
constexpr double kSeconds = 6.0;

// What `ffmpeg -v error` says decoding the whole file: nothing, for a clean one.
std::string decodeComplaints(const QString& path) {
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                  QStringLiteral("-i"), path, QStringLiteral("-f"), QStringLiteral("null"),
                  QStringLiteral("-")});
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) {
        return "ffmpeg failed: " + ffmpeg.readAllStandardError().toStdString();
    }
    return ffmpeg.readAllStandardError().toStdString();
}

// The first moment the sound is loud, in seconds; -1 when it never is.
double soundOnset(const QString& path, int stream) {
    int rate = 0;
    const std::vector<float> samples = MovieProbe::audio(path, stream, &rate);
    const int window = rate / 400;
    for (size_t at = 0; at + size_t(window) <= samples.size(); at += size_t(window)) {
        double sum = 0;
        for (int i = 0; i < window; ++i) {
            sum += samples[at + size_t(i)] * samples[at + size_t(i)];
        }
        if (std::sqrt(sum / window) > 0.05) {
            return double(at) / rate;
        }
    }
    return -1;
}

int defaultSoundStream(const QString& path) {
    int first = -1;
    for (const ProbedStream& s : MovieProbe::streams(path)) {
        if (s.type == "audio") {
            if (s.isDefault) {
                return s.index;
            }
            if (first < 0) {
                first = s.index;
            }
        }
    }
    return first;
}

std::vector<ProbedStream> streamsOf(const QString& path, const std::string& type) {
    std::vector<ProbedStream> out;
    for (const ProbedStream& s : MovieProbe::streams(path)) {
        if (s.type == type) {
            out.push_back(s);
        }
    }
    return out;
}

// Every picture shows the painter's number at its own time in the kept part.
void expectPaintersFrames(const QString& path, double start, double length) {
    const std::vector<Picture> pictures = decodePictures(path);
    ASSERT_FALSE(pictures.empty());
    EXPECT_NEAR(pictures.front().time, 0.0, 1e-3);
    for (const Picture& p : pictures) {
        const int shown = PainterMovie::numberOf(p.colourAt(p.width / 2, p.height / 2));
        EXPECT_EQ(shown, PainterMovie::numberAt(start + p.time + 1e-3))
            << "picture at " << p.time << " s of " << path.toStdString();
        EXPECT_LT(p.time, length);
    }
    const int last = PainterMovie::numberOf(
        pictures.back().colourAt(pictures.back().width / 2, pictures.back().height / 2));
    EXPECT_EQ(last, PainterMovie::numberAt(start + length - 1e-3));
}

class FinishedMovieTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_folder = new QTemporaryDir();
        ASSERT_TRUE(s_folder->isValid());
        s_movie = s_folder->filePath(QStringLiteral("Screen.mp4"));
        ASSERT_TRUE(PainterMovie::write(s_movie, kWidth, kHeight, kSeconds));
    }
    static void TearDownTestSuite() {
        delete s_folder;
        s_folder = nullptr;
    }

    QString output(const QString& name) const { return m_out.filePath(name); }

    static FinishChoice choice(FinishFormat format, double from, double to) {
        FinishChoice c;
        c.format = format;
        if (to > from) {
            c.trim = MediaTimeRange{MediaTime::fromSeconds(from, 90000),
                                    MediaTime::fromSeconds(to - from, 90000)};
        }
        return c;
    }

    void save(const FinishChoice& c, const QString& path) {
        auto movie = m_finishing.openMovie(s_movie);
        double last = -1;
        bool falling = false;
        movie->save(c, path,
                    [&](double f) {
                        falling = falling || f < last;
                        last = f;
                    },
                    {});
        EXPECT_FALSE(falling);
        EXPECT_DOUBLE_EQ(last, 1.0);
    }

    static inline QTemporaryDir* s_folder = nullptr;
    static inline QString s_movie;
    QTemporaryDir m_out;
    bool m_keep = [this] {
        m_out.setAutoRemove(!qEnvironmentVariableIsSet("KEEP"));
        return true;
    }();
    ffmpeg::FFmpegMovieFinishing m_finishing;
};

TEST_F(FinishedMovieTest, TrimmedMp4KeepsThePaintersFramesWithTheSoundInStep) {
    struct Case {
        const char* name;
        double from, to;
    };
    // Key pictures at frames 0, 60 and (a fresh encoder after the still
    // screen) 120.
    const Case cases[] = {
        {"whole", 0, 0},
        {"mid-stretch in-point", 37.5 / 30, 5.0},
        {"in-point on a key picture", 2.0, 5.5},
        {"no key picture inside", 0.5, 1.7},
        {"out-point in the still screen", 1.0, 3.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = output(QString::fromUtf8(c.name) + QStringLiteral(".mp4"));
        ASSERT_NO_THROW(save(choice(FinishFormat::mp4, c.from, c.to), path));
        EXPECT_EQ(decodeComplaints(path), "");
        const double start = c.to > c.from ? c.from : 0;
        const double length = c.to > c.from ? c.to - c.from : kSeconds;
        expectPaintersFrames(path, start, length);
        EXPECT_NEAR(MovieProbe::duration(path), length, 0.05);
        // Every sound track of the recording, the tone where it was.
        EXPECT_EQ(streamsOf(path, "audio").size(), streamsOf(s_movie, "audio").size());
        const double onset = soundOnset(path, defaultSoundStream(path));
        if (PainterMovie::kToneAt > start && PainterMovie::kToneAt < start + length) {
            EXPECT_NEAR(onset, PainterMovie::kToneAt - start, 0.003);
        } else if (PainterMovie::kToneAt >= start + length) {
            EXPECT_LT(onset, 0);
        }
    }
}

TEST_F(FinishedMovieTest, TrimmedMp4CopiesThePicturesFromTheNextKeyPictureOn) {
    const QString path = output(QStringLiteral("cut.mp4"));
    ASSERT_NO_THROW(save(choice(FinishFormat::mp4, 37.5 / 30, 5.0), path));
    const int video = 0;
    std::vector<PacketInfo> source = packetsOf(s_movie, video);
    std::vector<PacketInfo> cut = packetsOf(path, video);
    ASSERT_FALSE(cut.empty());
    // From frame 60 (2 s) to frame 149 the source's packets, byte counts and
    // all, 1.25 s earlier.
    auto from = std::find_if(source.begin(), source.end(),
                             [](const PacketInfo& p) { return p.pts >= 2'000'000 - 100; });
    auto until = std::find_if(source.begin(), source.end(),
                              [](const PacketInfo& p) { return p.pts >= 5'000'000 - 100; });
    auto copied = std::find_if(cut.begin(), cut.end(),
                               [](const PacketInfo& p) { return p.pts >= 750'000 - 100; });
    ASSERT_NE(from, source.end());
    ASSERT_NE(copied, cut.end());
    // The pictures before it were encoded again.
    EXPECT_EQ(copied - cut.begin(), 60 - 37);
    ASSERT_EQ(cut.end() - copied, until - from);
    for (auto s = from, c = copied; s != until; ++s, ++c) {
        EXPECT_EQ(c->size, s->size);
        EXPECT_NEAR(double(c->pts), double(s->pts - 1'250'000), 20);
    }
}

TEST_F(FinishedMovieTest, WebmIsVp9AndOpusInStep) {
    const QString path = output(QStringLiteral("clip.webm"));
    ASSERT_NO_THROW(save(choice(FinishFormat::webm, 37.5 / 30, 5.0), path));
    EXPECT_EQ(decodeComplaints(path), "");
    const auto video = streamsOf(path, "video");
    const auto audio = streamsOf(path, "audio");
    ASSERT_EQ(video.size(), 1u);
    ASSERT_EQ(audio.size(), 1u);
    EXPECT_EQ(video[0].codec, "vp9");
    EXPECT_EQ(video[0].width, kWidth);
    EXPECT_EQ(video[0].height, kHeight);
    EXPECT_EQ(audio[0].codec, "opus");
    EXPECT_EQ(audio[0].sampleRate, 48000);
    expectPaintersFrames(path, 37.5 / 30, 5.0 - 37.5 / 30);
    EXPECT_NEAR(soundOnset(path, audio[0].index), PainterMovie::kToneAt - 37.5 / 30, 0.003);
    EXPECT_NEAR(MovieProbe::duration(path), 5.0 - 37.5 / 30, 0.08);
}

struct GifFrame {
    int number;
    int64_t delay; // hundredths of a second
    int width, height;
};

std::vector<GifFrame> gifFrames(const QString& path) {
    std::vector<GifFrame> frames;
    ffmpeg::InputFormatPtr in = openMovie(path);
    const int index = videoStreamOf(*in, path);
    const AVRational base = in->streams[index]->time_base;
    std::vector<int64_t> delays;
    decodeStream(*in, index, [&](const AVFrame& f) {
        EXPECT_EQ(f.format, AV_PIX_FMT_BGRA);
        const uint8_t* p = f.data[0] + ptrdiff_t(f.height / 2) * f.linesize[0] + (f.width / 2) * 4;
        frames.push_back({PainterMovie::numberOf(QColor(p[2], p[1], p[0])),
                          av_rescale_q(f.pkt_duration, base, AVRational{1, 100}), f.width,
                          f.height});
    });
    return frames;
}

TEST_F(FinishedMovieTest, GifHasTheSlotsPicturesFoldedIntoDelaysAtTheSizeChosen) {
    struct Case {
        int fps, width;
        QSize size;
    };
    const Case cases[] = {
        {15, 480, QSize(480, 270)}, {10, 0, QSize(640, 360)}, {30, 960, QSize(640, 360)}};
    const double from = 37.5 / 30, to = 5.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps);
        FinishChoice gif = choice(FinishFormat::gif, from, to);
        gif.gifFramesPerSecond = c.fps;
        gif.gifWidth = c.width;
        const QString path = output(QStringLiteral("clip-%1-%2.gif").arg(c.fps).arg(c.width));
        ASSERT_NO_THROW(save(gif, path));
        EXPECT_EQ(decodeComplaints(path), "");
        // Slot k shows what the movie shows at k / fps; a run of slotCount
        // showing the same is one frame.
        std::vector<std::pair<int, int64_t>> expected;
        const int slotCount = int(std::ceil((to - from) * c.fps - 1e-9));
        for (int k = 0; k < slotCount; ++k) {
            const int n = PainterMovie::numberAt(from + double(k) / c.fps + 1e-6);
            if (expected.empty() || expected.back().first != n) {
                expected.push_back({n, k});
            }
        }
        const std::vector<GifFrame> frames = gifFrames(path);
        ASSERT_EQ(frames.size(), expected.size());
        int64_t total = 0;
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].number, expected[i].first) << "frame " << i;
            const int64_t startCs = (expected[i].second * 100 + c.fps / 2) / c.fps;
            const int64_t endCs = i + 1 < expected.size()
                                      ? (expected[i + 1].second * 100 + c.fps / 2) / c.fps
                                      : int64_t(std::lround((to - from) * 100));
            EXPECT_EQ(frames[i].delay, endCs - startCs) << "frame " << i;
            EXPECT_EQ(QSize(frames[i].width, frames[i].height), c.size);
            total += frames[i].delay;
        }
        EXPECT_NEAR(double(total), (to - from) * 100, 0.5);
        // It loops.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().contains("NETSCAPE2.0"));
    }
}

TEST_F(FinishedMovieTest, EstimatesComeNearTheFiles) {
    struct Case {
        FinishFormat format;
        double low, high;
    };
    const Case cases[] = {{FinishFormat::mp4, 0.9, 1.1},
                          {FinishFormat::webm, 0.4, 2.5},
                          {FinishFormat::gif, 0.5, 2.0}};
    auto movie = m_finishing.openMovie(s_movie);
    EXPECT_EQ(movie->size(), QSize(kWidth, kHeight));
    EXPECT_NEAR(movie->duration().seconds(), kSeconds, 0.05);
    for (const Case& c : cases) {
        const FinishChoice chosen = choice(c.format, 0.5, 5.5);
        const QString path = output(QStringLiteral("estimated") + chosen.extension());
        const int64_t estimate = movie->estimateBytes(chosen);
        ASSERT_NO_THROW(save(chosen, path));
        const double ratio = double(estimate) / double(QFileInfo(path).size());
        EXPECT_GE(ratio, c.low) << chosen.extension().toStdString();
        EXPECT_LE(ratio, c.high) << chosen.extension().toStdString();
    }
    // Less kept, less to save.
    EXPECT_LT(movie->estimateBytes(choice(FinishFormat::mp4, 1, 2)),
              movie->estimateBytes(choice(FinishFormat::mp4, 1, 4)));
}

TEST_F(FinishedMovieTest, PreviewShowsThePictureAtEachTime) {
    auto preview = m_finishing.openPreview(s_movie);
    // Playing on, scrubbing back, jumping across key pictures, past the end.
    const double times[] = {0, 0.02, 0.5, 1.99, 2.0, 3.5, 1.0, 4.2, 4.2, 0.1, 5.99, 9.0};
    for (double t : times) {
        SCOPED_TRACE(t);
        auto picture = preview->frameAt(MediaTime::fromSeconds(t, 90000), QSize(160, 160));
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->width(), 160);
        EXPECT_EQ(picture->height(), 90);
        const uint8_t* p = picture->row(45) + 80 * 4;
        EXPECT_EQ(PainterMovie::numberOf(QColor(p[2], p[1], p[0])),
                  PainterMovie::numberAt(std::min(t, kSeconds - 0.01)));
    }
}

TEST_F(FinishedMovieTest, CancelledOrRefusedSavesLeaveNothingAndKeepWhatWasThere) {
    const QString existing = output(QStringLiteral("kept.mp4"));
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("what was there");
    }
    auto movie = m_finishing.openMovie(s_movie);
    for (FinishFormat format : {FinishFormat::mp4, FinishFormat::webm, FinishFormat::gif}) {
        std::stop_source stop;
        stop.request_stop();
        EXPECT_THROW(movie->save(choice(format, 1, 4), existing, {}, stop.get_token()), Error);
    }
    FinishChoice odd = choice(FinishFormat::gif, 1, 4);
    odd.gifFramesPerSecond = 12;
    EXPECT_THROW(movie->save(odd, existing, {}, {}), Error);
    EXPECT_THROW(movie->estimateBytes(odd), Error);
    EXPECT_THROW(movie->save(choice(FinishFormat::mp4, 7, 8), existing, {}, {}), Error);
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("what was there"));
    EXPECT_EQ(QDir(m_out.path()).entryList(QDir::Files), QStringList{QStringLiteral("kept.mp4")});
}

} // namespace
} // namespace quillet::test
