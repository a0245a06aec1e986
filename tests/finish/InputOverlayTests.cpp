// Clicks, keys and zoom drawn into the finished files and the preview, on a
// movie of a colour pattern whose screen is still between pictures.

#include "OverlayProbe.h"
#include "camera/MovieFixtures.h"
#include "input/InputOverlayPlan.h"
#include "platform/ffmpeg/FFmpegMovieFinishing.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace quillet::test {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 360;
constexpr double kSeconds = 4.0;
const QPointF kFirst(160, 90);
const QPointF kSecond(500, 280);
constexpr double kFirstAt = 1.0;
constexpr double kSecondAt = 2.6;
constexpr double kKeyAt = 1.5;

class InputOverlayExport : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_folder = new QTemporaryDir();
        s_movie = s_folder->filePath("Screen.mp4");
        // A picture every half second, as a still screen is recorded, in the
        // recordings' order (no pictures reordered).
        ASSERT_TRUE(
            runFfmpeg({"-f", "lavfi", "-i",
                       QString("nullsrc=s=%1x%2:r=30,geq=r='X*255/(W-1)':g='Y*255/(H-1)':b=128,"
                               "select='not(mod(n\\,15))',format=yuv420p")
                           .arg(kWidth)
                           .arg(kHeight),
                       "-t", QString::number(kSeconds), "-fps_mode", "vfr", "-c:v", "libx264",
                       "-bf", "0", "-g", "30", s_movie}));
        s_source = decodePictures(s_movie);
        ASSERT_FALSE(s_source.empty());
    }
    static void TearDownTestSuite() {
        delete s_folder;
        s_folder = nullptr;
    }

    static InputOverlays overlays() {
        InputTimeline timeline;
        timeline.frame = QSize(kWidth, kHeight);
        timeline.clicksAndKeys = true;
        timeline.clicks = {{kFirstAt, 1, true, kFirst},
                           {kFirstAt + 0.1, 1, false, kFirst},
                           {kSecondAt, 1, true, kSecond},
                           {kSecondAt + 0.1, 1, false, kSecond}};
        timeline.keys = {{kKeyAt, "T", false, true, true, false, false}};
        return InputOverlayPlan::plan(timeline, timeline.frame);
    }

    // The file of `choice` with the overlays, decoded (a GIF by way of a
    // lossless copy, each frame at its time).
    std::vector<Picture> saved(FinishChoice choice) {
        const QString path = m_out.filePath("saved" + choice.extension());
        auto movie = m_finishing.openMovie(s_movie);
        movie->setInputOverlays(overlays());
        movie->save(choice, path, {}, {});
        if (choice.format != FinishFormat::gif) {
            return decodePictures(path);
        }
        const QString copy = m_out.filePath("gif.mp4");
        EXPECT_TRUE(runFfmpeg({"-i", path, "-fps_mode", "passthrough", "-pix_fmt", "yuv420p",
                               "-c:v", "libx264", "-qp", "0", copy}));
        return decodePictures(copy);
    }

    static QRect around(QPointF p, int half = 40) {
        return QRect(int(p.x()) - half, int(p.y()) - half, 2 * half, 2 * half);
    }

    static inline QTemporaryDir* s_folder = nullptr;
    static inline QString s_movie;
    static inline std::vector<Picture> s_source;
    QTemporaryDir m_out;
    ffmpeg::FFmpegMovieFinishing m_finishing;
};

TEST_F(InputOverlayExport, ARingGrowsAtEachPressAtItsTimeInEveryFormat) {
    for (const FinishFormat format : {FinishFormat::mp4, FinishFormat::webm, FinishFormat::gif}) {
        SCOPED_TRACE(int(format));
        FinishChoice choice;
        choice.format = format;
        choice.gifFramesPerSecond = 30;
        choice.showClicks = true;
        const std::vector<Picture> out = saved(choice);
        ASSERT_FALSE(out.empty());
        for (const auto& [at, centre] : {std::pair{kFirstAt, kFirst}, {kSecondAt, kSecond}}) {
            SCOPED_TRACE(at);
            // Between the source's pictures: the ring moves on a still screen.
            for (const double age : {0.05, 0.15, 0.25}) {
                const std::optional<QPointF> ring = changedCentre(
                    pictureAt(out, at + age), pictureAt(s_source, at + age), around(centre), 25);
                ASSERT_TRUE(ring) << "no ring " << age << " s after the press";
                EXPECT_LT(std::hypot(ring->x() - centre.x(), ring->y() - centre.y()), 3.0)
                    << ring->x() << "," << ring->y();
            }
            EXPECT_EQ(changedPixels(pictureAt(out, at - 0.1), pictureAt(s_source, at - 0.1),
                                    around(centre)),
                      0);
            EXPECT_EQ(changedPixels(pictureAt(out, at + 0.5), pictureAt(s_source, at + 0.5),
                                    around(centre)),
                      0);
        }
        // Growing: the ring's pixels spread out.
        const Picture& plain = pictureAt(s_source, kFirstAt);
        const auto spread = [&](double age) {
            const Picture& drawn = pictureAt(out, kFirstAt + age);
            int far = 0;
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    if (std::hypot(x - kFirst.x(), y - kFirst.y()) > 7 &&
                        changedPixels(drawn, plain, QRect(x, y, 1, 1), 25) > 0) {
                        ++far;
                    }
                }
            }
            return far;
        };
        EXPECT_GT(spread(0.25), spread(0.03));
    }
}

TEST_F(InputOverlayExport, ATrimmedPartKeepsEachRingAtItsMoment) {
    for (const FinishFormat format : {FinishFormat::mp4, FinishFormat::webm, FinishFormat::gif}) {
        SCOPED_TRACE(int(format));
        FinishChoice choice;
        choice.format = format;
        choice.gifFramesPerSecond = 30;
        choice.showClicks = true;
        constexpr double from = 0.7;
        choice.trim =
            MediaTimeRange{MediaTime::fromSeconds(from, 90000), MediaTime::fromSeconds(2.5, 90000)};
        const std::vector<Picture> out = saved(choice);
        for (const auto& [at, centre] : {std::pair{kFirstAt, kFirst}, {kSecondAt, kSecond}}) {
            SCOPED_TRACE(at);
            const std::optional<QPointF> ring = changedCentre(
                pictureAt(out, at - from + 0.1), pictureAt(s_source, at + 0.1), around(centre), 25);
            ASSERT_TRUE(ring);
            EXPECT_LT(std::hypot(ring->x() - centre.x(), ring->y() - centre.y()), 3.0);
            EXPECT_EQ(changedPixels(pictureAt(out, at - from - 0.1), pictureAt(s_source, at - 0.1),
                                    around(centre)),
                      0);
        }
    }
}

TEST_F(InputOverlayExport, TheKeysShowAsACaptionAtTheBottomThenFade) {
    FinishChoice choice;
    choice.showKeys = true;
    const std::vector<Picture> out = saved(choice);
    const QRect bottom(kWidth / 4, kHeight * 3 / 4, kWidth / 2, kHeight / 4);
    auto captionPixels = [&](double t) {
        return changedPixels(pictureAt(out, t), pictureAt(s_source, t), bottom, 30);
    };
    EXPECT_EQ(captionPixels(kKeyAt - 0.1), 0);
    // Held for a while, its dark box with light letters.
    for (const double t : {kKeyAt + 0.05, kKeyAt + 0.7, kKeyAt + 1.1}) {
        SCOPED_TRACE(t);
        EXPECT_GT(captionPixels(t), 1000);
        const Picture& p = pictureAt(out, t);
        int light = 0;
        for (int y = bottom.top(); y <= bottom.bottom(); ++y) {
            for (int x = bottom.left(); x <= bottom.right(); ++x) {
                light += p.y[size_t(y) * kWidth + size_t(x)] > 200;
            }
        }
        EXPECT_GT(light, 50) << "the letters";
    }
    // Fading, then gone.
    EXPECT_LT(captionPixels(kKeyAt + InputOverlayPlan::kHoldSeconds - 0.1),
              captionPixels(kKeyAt + 1));
    EXPECT_EQ(captionPixels(kKeyAt + InputOverlayPlan::kHoldSeconds + 0.1), 0);
    // Nowhere else.
    EXPECT_EQ(changedPixels(pictureAt(out, kKeyAt + 0.5), pictureAt(s_source, kKeyAt + 0.5),
                            QRect(0, 0, kWidth, kHeight / 2), 30),
              0);
}

TEST_F(InputOverlayExport, AZoomedPictureIsThatRectangleOfTheSourceScaledUp) {
    const ZoomPath path = overlays().zoom;
    const QRectF whole(0, 0, kWidth, kHeight);
    for (const FinishFormat format : {FinishFormat::mp4, FinishFormat::webm}) {
        SCOPED_TRACE(int(format));
        FinishChoice choice;
        choice.format = format;
        choice.zoomToClicks = true;
        const std::vector<Picture> out = saved(choice);
        // Before the first press the whole picture, then in on each.
        EXPECT_LT(zoomError(pictureAt(out, 0.1), pictureAt(s_source, 0.1), whole), 2.0);
        for (const double t : {kFirstAt, kFirstAt + 0.5, kSecondAt + 0.3}) {
            SCOPED_TRACE(t);
            const QRectF rect = path.rectAt(t);
            ASSERT_LT(rect.width(), kWidth / 1.4);
            const Picture& zoomed = pictureAt(out, t);
            const Picture& source = pictureAt(s_source, t);
            const double error = zoomError(zoomed, source, rect);
            EXPECT_LT(error, 2.0);
            EXPECT_GT(zoomError(zoomed, source, whole), 5 * error + 5) << "not zoomed";
            EXPECT_EQ(zoomed.width, kWidth);
            EXPECT_EQ(zoomed.height, kHeight);
        }
    }
}

TEST_F(InputOverlayExport, ThePreviewDrawsWhatTheChoiceAsksFor) {
    auto preview = m_finishing.openPreview(s_movie);
    FinishChoice choice;
    auto pixel = [&](double t) {
        auto picture = preview->frameAt(MediaTime::fromSeconds(t, 90000), QSize());
        const int ringX = int(kFirst.x() + 7);
        const uint8_t* p = picture->row(int(kFirst.y())) + 4 * ringX;
        return QColor(p[2], p[1], p[0]);
    };
    preview->setInputOverlays(overlays(), choice);
    const QColor plain = pixel(kFirstAt + 0.1);
    choice.showClicks = true;
    preview->setInputOverlays(overlays(), choice);
    // The ring passes by the pixel as it grows.
    bool ringed = false;
    for (double t = kFirstAt; t < kFirstAt + ClickRing::seconds; t += 1.0 / 30) {
        ringed = ringed || !near(pixel(t), plain, 40);
    }
    EXPECT_TRUE(ringed);
    EXPECT_TRUE(near(pixel(kFirstAt + 0.6), plain, 6));
}

TEST_F(InputOverlayExport, WithEverySwitchOffTheMp4IsCopiedAsBefore) {
    auto movie = m_finishing.openMovie(s_movie);
    movie->setInputOverlays(overlays());
    const QString path = m_out.filePath("plain.mp4");
    movie->save(FinishChoice{}, path, {}, {});
    const QString bare = m_out.filePath("bare.mp4");
    m_finishing.openMovie(s_movie)->save(FinishChoice{}, bare, {}, {});
    EXPECT_EQ(packetsOf(path, 0), packetsOf(bare, 0));
}

} // namespace
} // namespace quillet::test
