// Exports of real files: a screen movie from our own writer with system audio
// and a microphone, camera clips made by the ffmpeg tool, and drawings; each
// result decoded and checked picture by picture.
#include "CameraTestSupport.h"
#include "MovieFixtures.h"
#include "annotations/AnnotationMetrics.h"
#include "camera/CameraComposition.h"
#include "camera/CameraExport.h"
#include "platform/ffmpeg/FFmpegMediaServices.h"
#include "support/AccessWatch.h"
#include "support/RunTask.h"
#include "writer/MovieProbe.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

using namespace quillet;
using namespace quillet::test;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kFps = 30;
const QColor kGrey(90, 90, 90);
const QColor kTeal(20, 110, 120);
const QColor kRed(220, 40, 40);
const QColor kBlue(40, 60, 220);
const QColor kLime(60, 220, 60);
const QColor kOrange(240, 150, 30);
const QColor kMagenta(210, 50, 200);

QString hex(QColor c) {
    return QStringLiteral("0x%1").arg(c.rgb() & 0xffffff, 6, 16, QLatin1Char('0'));
}

// A clip as a camera writes one: a one-colour picture at 30 fps.
QStringList colourClip(QColor colour, double seconds, int w = 160, int h = 120) {
    return {
        QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("color=c=%1:s=%2x%3:r=30:d=%4").arg(hex(colour)).arg(w).arg(h).arg(seconds)};
}

// Encoded in the BT.709 matrix it is tagged with.
const QString kBt709 = QStringLiteral("scale=out_color_matrix=bt709:out_range=tv");

QStringList h264(bool filter = true) {
    QStringList args;
    if (filter) {
        args << QStringLiteral("-vf") << kBt709;
    }
    return args + QStringList{QStringLiteral("-c:v"),
                              QStringLiteral("libx264"),
                              QStringLiteral("-pix_fmt"),
                              QStringLiteral("yuv420p"),
                              QStringLiteral("-color_primaries"),
                              QStringLiteral("bt709"),
                              QStringLiteral("-color_trc"),
                              QStringLiteral("bt709"),
                              QStringLiteral("-colorspace"),
                              QStringLiteral("bt709")};
}

struct Files {
    QTemporaryDir dir;
    QString screen, red, shortClip, mjpeg, fragmented, soundOnly;
    double duration = 0;
    bool ok = false;

    Files() {
        screen = dir.filePath(QStringLiteral("Screen.mp4"));
        red = dir.filePath(QStringLiteral("Camera-red.mov"));
        shortClip = dir.filePath(QStringLiteral("Camera-short.mov"));
        mjpeg = dir.filePath(QStringLiteral("Camera-mjpeg.mov"));
        fragmented = dir.filePath(QStringLiteral("Camera-fragmented.mov"));
        soundOnly = dir.filePath(QStringLiteral("Camera-sound.mov"));
        ok =
            recordScreen(screen, kWidth, kHeight, kFps, {{0, kGrey}, {1.0, kTeal}}, 2.0, true) &&
            runFfmpeg(colourClip(kRed, 0.8) + h264() + QStringList{red}) &&
            // Blue, then one lime frame: the last frame a short clip holds.
            runFfmpeg(colourClip(kBlue, 0.4) + colourClip(kLime, 1.0 / 30) +
                      QStringList{QStringLiteral("-filter_complex"),
                                  QStringLiteral("[0:v][1:v]concat=n=2:v=1:a=0,") + kBt709} +
                      h264(false) + QStringList{shortClip}) &&
            // MJPEG as a webcam delivers it: full-range 4:2:2.
            runFfmpeg(colourClip(kMagenta, 1.0) +
                      QStringList{QStringLiteral("-c:v"), QStringLiteral("mjpeg"),
                                  QStringLiteral("-pix_fmt"), QStringLiteral("yuvj422p"), mjpeg}) &&
            // A fragmented file, whose header tells no length.
            runFfmpeg(colourClip(kOrange, 1.0) + h264() +
                      QStringList{QStringLiteral("-movflags"),
                                  QStringLiteral("frag_keyframe+empty_moov"), fragmented}) &&
            runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QStringLiteral("sine=f=500:d=1"), QStringLiteral("-c:a"),
                       QStringLiteral("aac"), soundOnly});
        if (ok) {
            duration = MovieProbe::duration(screen);
        }
    }
};

class CameraExportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_files = new Files; }
    static void TearDownTestSuite() {
        delete s_files;
        s_files = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_files->ok); }

    const Files& files() const { return *s_files; }
    QString destination(const QString& name) const { return m_out.filePath(name); }

    void exportTo(const QString& out, std::vector<RecordedCameraClip> clips,
                  std::vector<CameraPlacement> placements = {}, AnnotationTimeline drawings = {},
                  CameraExport::Progress progress = {}, std::stop_token stop = {}) {
        runTask(CameraExport::exportMovie(m_media, files().screen, out, std::move(placements), kFps,
                                          std::move(drawings), std::move(clips),
                                          std::move(progress), stop),
                120000);
    }

    std::shared_ptr<MediaServices> m_media = std::make_shared<ffmpeg::FFmpegMediaServices>();
    QTemporaryDir m_out;
    static Files* s_files;
};

Files* CameraExportTest::s_files = nullptr;

QByteArray digest(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

AnnotationMark rectangleMark(MarkPoint from, MarkPoint to, double began, double ended) {
    AnnotationMark m;
    m.id = QUuid::createUuid();
    m.tool = PresentationTool::rectangle;
    m.points = {from, to};
    m.samples = {began, began};
    m.began = began;
    m.ended = ended;
    return m;
}

TEST_F(CameraExportTest, TheMovieHasTheScreenTheBubbleTheDrawingsAndTheSoundUnchanged) {
    const QString out = destination(QStringLiteral("Recording.mp4"));
    const QByteArray before = digest(files().screen);
    // The bubble sits at the lower left, then moves to the upper right.
    const QRectF first(0.05, 0.55, 0.3, 0.4);
    const QRectF second(0.6, 0.05, 0.35, 0.4);
    AnnotationTimeline drawings;
    // Its left side on the chroma block at x 32-33, y 48-191.
    drawings.marks.push_back(rectangleMark({33.0 / kWidth, 0.2}, {0.45, 0.8}, 0.2, 1.6));
    std::vector<double> progress;
    exportTo(out, {{files().red, 0.5, 1.3}}, {{0, first}, {1.0, second}}, drawings,
             [&](double f) { progress.push_back(f); });

    // Exactly as long as the screen movie; the sources untouched.
    EXPECT_EQ(containerDuration(out), containerDuration(files().screen));
    EXPECT_EQ(digest(files().screen), before);
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 1.0);

    const auto streams = MovieProbe::streams(out);
    const auto sources = MovieProbe::streams(files().screen);
    ASSERT_EQ(sources.size(), 4u) << "screen, the mix, system audio, microphone";
    ASSERT_EQ(streams.size(), sources.size());
    const ProbedStream& v = streams[0];
    EXPECT_EQ(v.codec, "h264");
    EXPECT_EQ(v.profile, "High");
    EXPECT_EQ(v.pixelFormat, "yuv420p");
    EXPECT_EQ(v.colorSpace, "bt709");
    EXPECT_EQ(v.colorPrimaries, "bt709");
    EXPECT_EQ(v.colorTransfer, "bt709");
    EXPECT_EQ(v.width, kWidth);
    EXPECT_EQ(v.height, kHeight);
    const std::string settings = MovieProbe::encoderSettings(out);
    EXPECT_NE(settings.find("bitrate=8000 "), std::string::npos) << settings;
    EXPECT_NE(settings.find("keyint=60 "), std::string::npos) << settings;
    // Each sound track copied packet for packet, with its name and
    // disposition.
    for (size_t i = 1; i < sources.size(); ++i) {
        SCOPED_TRACE(sources[i].handler);
        EXPECT_EQ(streams[i].codec, "aac");
        EXPECT_EQ(streams[i].handler, sources[i].handler);
        EXPECT_EQ(streams[i].isDefault, sources[i].isDefault);
        EXPECT_EQ(streams[i].channels, sources[i].channels);
        EXPECT_EQ(packetsOf(out, int(i)), packetsOf(files().screen, int(i)));
    }
    EXPECT_TRUE(streams[1].isDefault);
    EXPECT_FALSE(streams[2].isDefault);
    // The sound tracks stay one group of alternatives, the mix enabled.
    const auto headers = MovieProbe::trackHeaders(out);
    const auto sourceHeaders = MovieProbe::trackHeaders(files().screen);
    ASSERT_EQ(headers.size(), sourceHeaders.size());
    for (size_t i = 0; i < headers.size(); ++i) {
        EXPECT_EQ(headers[i].enabled, sourceHeaders[i].enabled) << i;
        EXPECT_EQ(headers[i].alternateGroup, sourceHeaders[i].alternateGroup) << i;
    }
    EXPECT_EQ(headers[2].alternateGroup, headers[3].alternateGroup);
    EXPECT_NE(headers[2].alternateGroup, 0);

    const auto pictures = decodePictures(out);
    ASSERT_FALSE(pictures.empty());
    for (const Picture& p : pictures) {
        const double frames = p.time * kFps;
        EXPECT_NEAR(frames, std::round(frames), 1e-3) << "a picture at " << p.time;
        EXPECT_LT(p.time, files().duration);
    }
    const QColor mark = AnnotationMetrics::markColor();
    for (int k = 0; k < kFps * 2; ++k) {
        const double t = double(k) / kFps;
        SCOPED_TRACE(t);
        const Picture& p = pictureAt(pictures, t);
        const QColor screen = t < 1.0 ? kGrey : kTeal;
        const bool firstPlace = t >= 0.5 && t < 1.0;
        const bool secondPlace = t >= 1.0 && t < 1.3;
        const QColor low = p.colourAt(64, 180);
        const QColor high = p.colourAt(248, 60);
        EXPECT_TRUE(near(low, firstPlace ? kRed : screen)) << describe(low);
        EXPECT_TRUE(near(high, secondPlace ? kRed : screen)) << describe(high);
        EXPECT_TRUE(near(p.colourAt(200, 160), screen));
        const QColor drawn = p.colourAt(32, 120);
        EXPECT_TRUE(near(drawn, t >= 0.2 && t < 1.6 ? mark : screen)) << describe(drawn);
    }
}

// The bubble's centre in the default place, and which clip colour shows.
struct Shown {
    double from, to;
    QColor colour;
};

struct Layout {
    const char* name;
    std::vector<RecordedCameraClip> clips;
    std::vector<Shown> shown;
};

TEST_F(CameraExportTest, ClipLayoutsOnTheDecodedPictures) {
    const Files& f = files();
    const double end = f.duration;
    const std::vector<Layout> layouts = {
        {"no clips", {}, {}},
        {"a negative start", {{f.red, -0.3, 0.5}}, {{0, 0.5, kRed}}},
        {"past the screen's end", {{f.red, 1.6, 2.6}}, {{1.6, end, kRed}}},
        {"empty after clipping", {{f.red, 2.5, 3.0}, {f.red, 1.0, 1.0}}, {}},
        {"a gap between two clips",
         {{f.fragmented, 1.0, 1.4}, {f.red, 0.2, 0.5}},
         {{0.2, 0.5, kRed}, {1.0, 1.4, kOrange}}},
        // 0.4 s of blue and one lime frame for a whole second: the lime
        // frame stays up.
        {"a clip file shorter than its span",
         {{f.shortClip, 0.5, 1.5}},
         {{0.5, 0.9, kBlue}, {0.9, 1.5, kLime}}},
        {"an MJPEG clip", {{f.mjpeg, 0.3, 1.0}}, {{0.3, 1.0, kMagenta}}},
    };
    int n = 0;
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const QString out = destination(QStringLiteral("Layout-%1.mp4").arg(n++));
        exportTo(out, layout.clips);
        EXPECT_EQ(containerDuration(out), containerDuration(f.screen));
        const auto pictures = decodePictures(out);
        for (int k = 0; double(k) / kFps < end; ++k) {
            const double t = double(k) / kFps;
            QColor expected = t < 1.0 ? kGrey : kTeal;
            for (const Shown& s : layout.shown) {
                if (t >= s.from - 1e-9 && t < s.to - 1e-9) {
                    expected = s.colour;
                }
            }
            const QColor centre = pictureAt(pictures, t).colourAt(272, 204);
            EXPECT_TRUE(near(centre, expected)) << "at " << t << ": " << describe(centre);
        }
    }
}

TEST_F(CameraExportTest, AFailedOrStoppedExportLeavesNothingBehind) {
    const QString out = destination(QStringLiteral("Recording.mp4"));
    const Error noVideo = failureOf([&] { exportTo(out, {{files().soundOnly, 0.2, 0.8}}); });
    EXPECT_EQ(noVideo, Error(QStringLiteral("CameraComposition"), 2, QString()));
    EXPECT_FALSE(QFile::exists(out));

    const Error missing = failureOf([&] {
        exportTo(out, {{destination(QStringLiteral("Camera-gone.mov")), 0.2, 0.8}});
    });
    EXPECT_EQ(missing.domain(), QStringLiteral("FFmpeg"));
    EXPECT_FALSE(QFile::exists(out));

    // No frame rate: no export can be made.
    const Error noSession = failureOf([&] {
        runTask(CameraExport::exportMovie(m_media, files().screen, out, {}, 0, {}, {}), 60000);
    });
    EXPECT_EQ(noSession, Error(QStringLiteral("CameraComposition"), 3, QString()));
    EXPECT_FALSE(QFile::exists(out));

    std::stop_source stop;
    stop.request_stop();
    const Error stopped = failureOf([&] {
        exportTo(out, {{files().red, 0.2, 0.8}}, {}, {}, {}, stop.get_token());
    });
    EXPECT_EQ(stopped.description(), QStringLiteral("The export was cancelled."));
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_TRUE(QFile::exists(files().red));
}

// The movie is written under a new name of its own and renamed into place:
// a link planted at "Recording.mp4" in a folder from elsewhere is replaced,
// and what it points to is never opened.
TEST_F(CameraExportTest, ALinkPlantedAtTheMoviesNameIsReplacedNotWrittenThrough) {
    QTemporaryDir elsewhere;
    const QString precious = elsewhere.filePath(QStringLiteral("precious.txt"));
    {
        QFile file(precious);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }
    const QString out = destination(QStringLiteral("Recording.mp4"));
    ASSERT_TRUE(QFile::link(precious, out));
    AccessWatch watch({elsewhere.path(), precious});
    ASSERT_TRUE(watch.ok());

    exportTo(out, {{files().red, 0.2, 0.8}});

    EXPECT_EQ(watch.events().join('\n').toStdString(), "") << "nothing outside is touched";
    QFile kept(precious);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "keep me");
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(out).constData(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "a working file is the user's alone";
    EXPECT_FALSE(MovieProbe::videoFrames(out).empty());
    EXPECT_EQ(QDir(m_out.path())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Recording.mp4")});
}

} // namespace
