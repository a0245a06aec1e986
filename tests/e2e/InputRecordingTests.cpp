// A display recording's clicks and keys on the real desktop: XTest presses
// and keys while it records, kept in Input.json, then drawn as rings, a
// caption and a zoom into the saved movie.

#include "DesktopDriver.h"
#include "base/HostClock.h"
#include "finish/OverlayProbe.h"
#include "input/InputDocument.h"
#include "input/InputOverlayPlan.h"
#include "platform/ffmpeg/FFmpegMovieFinishing.h"
#include "platform/linux/PlatformLoader.h"
#include "recorder/Recorder.h"
#include "support/CurrentRecording.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <gtest/gtest.h>

namespace quillet::e2e {
namespace {

// The whole screen painted with the colour pattern, so that any rectangle
// of it can be told by its colours.
class PatternWindow : public QWidget {
public:
    explicit PatternWindow(QRect geometry) {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setGeometry(geometry);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const qreal scale = devicePixelRatioF();
        QImage image(QSizeF(size() * scale).toSize(), QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                row[x] = test::patternAt(x, y, image.width(), image.height()).rgb();
            }
        }
        image.setDevicePixelRatio(scale);
        QPainter(this).drawImage(0, 0, image);
    }
};

// When something was done, on the recording's clock: between the host times
// before and after it was asked for.
struct Span {
    double from = 0;
    double to = 0;
};

class InputRecording : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QUILLET_DESKTOP")) {
            GTEST_SKIP() << "needs the headless desktop (scripts/desktop run)";
        }
        QSettings().remove("showTypedText");
        platform = loadPlatform();
        ASSERT_EQ(platform->name(), u"x11");
        recorder = std::make_unique<Recorder>(platform->capture());
        recorder->setDesktopShell(&platform->shell());
        recorder->setCaptureDisplay(true);
        // The movie stays in its working folder, unnamed.
        recorder->setSelfCheckMode(true);
        screen = QGuiApplication::primaryScreen()->geometry();
        scale = QGuiApplication::primaryScreen()->devicePixelRatio();
    }

    // Record pressed; the picker answered by a click on the display, or for
    // an area by a drag from `from` to `to`.
    void startRecording(std::optional<std::pair<QPoint, QPoint>> drag = std::nullopt) {
        recorder->startTask();
        ASSERT_TRUE(waitUntil([&] { return recorder->pickerPending(); }, 5000));
        spin(400);
        for (int attempt = 0; attempt < 20 && recorder->pickerPending(); ++attempt) {
            if (drag) {
                const auto [from, to] = *drag;
                run("xdotool", {"mousemove", QString::number(from.x()), QString::number(from.y()),
                                "mousedown", "1", "mousemove", QString::number(to.x() - 10),
                                QString::number(to.y() - 10), "mousemove", QString::number(to.x()),
                                QString::number(to.y()), "mouseup", "1"});
            } else {
                clickAt(screen.center());
            }
            waitUntil([&] { return !recorder->pickerPending(); }, 500);
        }
        ASSERT_TRUE(waitUntil([&] { return recorder->recording() || !recorder->busy(); }, 10000));
        ASSERT_TRUE(recorder->recording()) << recorder->error().toStdString();
        ASSERT_TRUE(waitUntil([&] { return recordingOf(*recorder).captureStarted; }, 5000));
        hostStart = recordingOf(*recorder).annotationClock->hostStart;
    }

    // Runs xdotool, and says when on the recording's clock.
    Span act(const QStringList& arguments) {
        const double before = HostClock::now();
        EXPECT_EQ(run("xdotool", arguments).exitCode, 0) << arguments.join(' ').toStdString();
        return {before - hostStart, HostClock::now() - hostStart};
    }

    Span clickAt(QPoint point) {
        run("xdotool", {"mousemove", QString::number(point.x()), QString::number(point.y())});
        spin(50);
        return act({"click", "1"});
    }

    std::unique_ptr<DesktopPlatform> platform;
    std::unique_ptr<Recorder> recorder;
    QRect screen;
    qreal scale = 1;
    double hostStart = 0;
};

TEST_F(InputRecording, ClicksAndKeysAreKeptThenDrawnIntoTheSavedMovie) {
    PatternWindow window(screen);
    window.show();
    ASSERT_TRUE(waitUntil(
        [&] { return window.windowHandle() && window.windowHandle()->isExposed(); }, 5000));
    spin(300);

    startRecording();
    const QString folder = *recordingOf(*recorder).directory;
    const QPoint first(480, 300);
    const QPoint second(1500, 800);
    spin(1000);
    const Span firstAt = clickAt(first);
    spin(1500);
    const Span keyAt = act({"key", "ctrl+shift+t"});
    spin(800);
    // Plain typing stays private.
    act({"type", "abc"});
    spin(1500);
    const Span secondAt = clickAt(second);
    spin(2500);
    recorder->stopTask();
    ASSERT_TRUE(waitUntil([&] { return !recorder->busy(); }, 30000)) << "the finish never ended";
    ASSERT_TRUE(recorder->error().isEmpty()) << recorder->error().toStdString();

    // What Input.json holds.
    const InputTimeline timeline = InputDocument::read(folder + "/Input.json");
    EXPECT_TRUE(timeline.clicksAndKeys);
    EXPECT_FALSE(timeline.typedText);
    EXPECT_EQ(timeline.frame,
              QSize(int(screen.width() * scale) / 2 * 2, int(screen.height() * scale) / 2 * 2));
    ASSERT_EQ(timeline.clicks.size(), 4u);
    const std::pair<QPoint, Span> expected[] = {{first, firstAt}, {second, secondAt}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const auto& [point, span] = expected[i];
        const InputClick& press = timeline.clicks[size_t(2 * i)];
        const InputClick& release = timeline.clicks[size_t(2 * i + 1)];
        EXPECT_TRUE(press.pressed);
        EXPECT_FALSE(release.pressed);
        EXPECT_EQ(press.button, 1);
        EXPECT_NEAR(press.position.x(), point.x() * scale, 1.0);
        EXPECT_NEAR(press.position.y(), point.y() * scale, 1.0);
        EXPECT_GE(press.time, span.from - 0.02);
        EXPECT_LE(press.time, span.to + 0.02);
        EXPECT_GE(release.time, press.time);
    }
    ASSERT_EQ(timeline.keys.size(), 1u) << "only the combination, none of the typed letters";
    const InputKey& key = timeline.keys.front();
    EXPECT_EQ(key.key, "T");
    EXPECT_TRUE(key.control && key.shift && !key.alt && !key.super);
    EXPECT_GE(key.time, keyAt.from - 0.02);
    EXPECT_LE(key.time, keyAt.to + 0.02);

    // The movie with all three drawn, and with only the zoom: their
    // difference is the rings and the caption.
    const QString movie = folder + "/Screen.mp4";
    const InputOverlays overlays = InputOverlayPlan::plan(timeline, timeline.frame);
    ffmpeg::FFmpegMovieFinishing finishing;
    QTemporaryDir out;
    // KEEP=1 keeps the movies to look at.
    out.setAutoRemove(!qEnvironmentVariableIsSet("KEEP"));
    if (!out.autoRemove()) {
        std::printf("movies in %s\n", qPrintable(out.path()));
    }
    auto save = [&](const QString& name, bool all) {
        FinishChoice choice;
        choice.zoomToClicks = true;
        choice.showClicks = all;
        choice.showKeys = all;
        auto finished = finishing.openMovie(movie);
        finished->setInputOverlays(overlays);
        const QString path = out.filePath(name);
        finished->save(choice, path, {}, {});
        return path;
    };
    const QString drawn = save("drawn.mp4", true);
    const QString zoomed = save("zoomed.mp4", false);

    const double t1 = timeline.clicks[0].time;
    const double t2 = timeline.clicks[2].time;
    const double tk = key.time;
    const std::vector<double> times{t1 + 0.15, t2 + 0.15, tk + 0.5, t1 + 0.5, t2 + 0.5, 0.2};
    const std::vector<test::Picture> all = test::picturesAt(drawn, times);
    const std::vector<test::Picture> zoom = test::picturesAt(zoomed, times);
    const std::vector<test::Picture> source = test::picturesAt(movie, times);
    const QSize frame = timeline.frame;
    const QRectF whole(0, 0, frame.width(), frame.height());

    // A ring on each press, at its place in the zoomed picture.
    for (const auto& [index, press] : {std::pair{0, timeline.clicks[0]}, {1, timeline.clicks[2]}}) {
        SCOPED_TRACE(index);
        const QRectF rect = overlays.zoom.rectAt(press.time + 0.15);
        const QPointF at((press.position.x() - rect.x()) * frame.width() / rect.width(),
                         (press.position.y() - rect.y()) * frame.height() / rect.height());
        const QRect area(int(at.x()) - 90, int(at.y()) - 90, 180, 180);
        const std::optional<QPointF> ring =
            test::changedCentre(all[size_t(index)], zoom[size_t(index)], area, 25);
        ASSERT_TRUE(ring);
        EXPECT_LT(std::hypot(ring->x() - at.x(), ring->y() - at.y()), 3.0)
            << ring->x() << "," << ring->y() << " for " << at.x() << "," << at.y();
    }
    // The caption at the bottom while the key is shown.
    const QRect bottom(frame.width() / 4, frame.height() * 3 / 4, frame.width() / 2,
                       frame.height() / 4);
    EXPECT_GT(test::changedPixels(all[2], zoom[2], bottom, 30), 2000);
    EXPECT_EQ(
        test::changedPixels(all[2], zoom[2], QRect(0, 0, frame.width(), frame.height() / 2), 30),
        0);
    // Zoomed in on each press: that rectangle of the recording, scaled up.
    for (const size_t i : {size_t(3), size_t(4)}) {
        SCOPED_TRACE(i);
        const QRectF rect = overlays.zoom.rectAt(times[i]);
        ASSERT_LE(rect.width(), frame.width() / 1.5 + 1);
        const double error = test::zoomError(zoom[i], source[i], rect);
        EXPECT_LT(error, 3.0);
        EXPECT_GT(test::zoomError(zoom[i], source[i], whole), 5 * error + 5);
    }
    // Before the first press, the recording as it is.
    EXPECT_LT(test::zoomError(zoom[5], source[5], whole), 3.0);
}

TEST_F(InputRecording, AnAreaKeepsItsOwnClicksOnTheClockWithoutThePause) {
    PatternWindow window(screen);
    window.show();
    ASSERT_TRUE(waitUntil(
        [&] { return window.windowHandle() && window.windowHandle()->isExposed(); }, 5000));
    spin(300);
    recorder->setCaptureArea(true);
    const QRect area(400, 200, 800, 600);
    startRecording(std::pair{area.topLeft(), area.topLeft() + QPoint(area.width(), area.height())});
    ASSERT_EQ(recordingOf(*recorder).captureRect, QRectF(area));
    const QString folder = *recordingOf(*recorder).directory;
    spin(800);
    const Span beforePause = clickAt(QPoint(500, 300));
    spin(300);
    clickAt(QPoint(100, 100)); // outside the area
    spin(300);
    recorder->pauseTask();
    ASSERT_TRUE(waitUntil([&] { return recorder->paused(); }, 2000));
    clickAt(QPoint(600, 400)); // while paused
    spin(1000);
    const double paused = recordingOf(*recorder).pausedBefore(HostClock::now());
    recorder->resumeTask();
    ASSERT_TRUE(waitUntil([&] { return !recorder->paused(); }, 2000));
    spin(500);
    Span afterPause = clickAt(QPoint(1100, 700));
    spin(1500);
    recorder->stopTask();
    ASSERT_TRUE(waitUntil([&] { return !recorder->busy(); }, 30000)) << "the finish never ended";
    ASSERT_TRUE(recorder->error().isEmpty()) << recorder->error().toStdString();
    const double pausedTotal = recordingOf(*recorder).pausedBefore(HostClock::now());
    ASSERT_GT(pausedTotal, paused - 1e-6);

    const InputTimeline timeline = InputDocument::read(folder + "/Input.json");
    EXPECT_EQ(timeline.frame, QSize(int(area.width() * scale), int(area.height() * scale)));
    ASSERT_EQ(timeline.clicks.size(), 4u) << "the area's two presses and their releases only";
    const InputClick& first = timeline.clicks[0];
    const InputClick& second = timeline.clicks[2];
    EXPECT_NEAR(first.position.x(), 100 * scale, 1.0);
    EXPECT_NEAR(first.position.y(), 100 * scale, 1.0);
    EXPECT_NEAR(second.position.x(), 700 * scale, 1.0);
    EXPECT_NEAR(second.position.y(), 500 * scale, 1.0);
    EXPECT_GE(first.time, beforePause.from - 0.02);
    EXPECT_LE(first.time, beforePause.to + 0.02);
    // The pause is left out of the clock.
    afterPause.from -= pausedTotal;
    afterPause.to -= pausedTotal;
    EXPECT_GE(second.time, afterPause.from - 0.05);
    EXPECT_LE(second.time, afterPause.to + 0.05);

    // A WebM of the area with rings: each at its press.
    const QString movie = folder + "/Screen.mp4";
    ffmpeg::FFmpegMovieFinishing finishing;
    QTemporaryDir out;
    FinishChoice choice;
    choice.format = FinishFormat::webm;
    choice.showClicks = true;
    auto finished = finishing.openMovie(movie);
    finished->setInputOverlays(InputOverlayPlan::plan(timeline, timeline.frame));
    const QString drawn = out.filePath("area.webm");
    finished->save(choice, drawn, {}, {});
    const std::vector<double> times{first.time + 0.15, second.time + 0.15};
    const std::vector<test::Picture> rings = test::picturesAt(drawn, times);
    const std::vector<test::Picture> source = test::picturesAt(movie, times);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const QPointF at = (i == 0 ? first : second).position;
        const std::optional<QPointF> ring = test::changedCentre(
            rings[i], source[i], QRect(int(at.x()) - 90, int(at.y()) - 90, 180, 180), 25);
        ASSERT_TRUE(ring);
        EXPECT_LT(std::hypot(ring->x() - at.x(), ring->y() - at.y()), 3.0)
            << ring->x() << "," << ring->y();
    }
}

} // namespace
} // namespace quillet::e2e
