// Recordings on the desks people have: two monitors of different sizes side
// by side, and HiDPI at 2 and 1.5 (Xft.dpi). Run in desktops made for them
// (scripts/desktop --monitors, --scale); on a desktop of one monitor the
// "other" monitor is that one. Movies are decoded and checked in physical
// pixels, our windows in Qt's logical ones; the pointer is real XTest input,
// in physical pixels.
#include "DesktopDriver.h"
#include "camera/CameraFrameSetting.h"
#include "camera/CameraPanel.h"
#include "capture/ScreenArrangement.h"
#include "fixtures/TestWindow.h"
#include "platform/linux/PlatformLoader.h"
#include "platform/v4l2/SyntheticCamera.h"
#include "platform/x11/MaimScreenshotTool.h"
#include "presentation/PresentationSession.h"
#include "recorder/CameraController.h"
#include "recorder/Recorder.h"
#include "screenshots/ScreenshotService.h"
#include "support/CurrentRecording.h"
#include "ui/RecordingNotch.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace quillet::e2e {
namespace {

constexpr uint32_t blue = 0x2266aa;

int distance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
           std::abs(a.blue() - b.blue());
}

// The monitors the desktop was started with, in physical pixels.
std::vector<QRect> desktopMonitors() {
    std::vector<QRect> monitors;
    static const QRegularExpression one(QStringLiteral("^(\\d+)x(\\d+)\\+(\\d+)\\+(\\d+)$"));
    for (const QString& text : qEnvironmentVariable("QUILLET_DESKTOP_MONITORS").split(',')) {
        const QRegularExpressionMatch m = one.match(text);
        if (m.hasMatch()) {
            monitors.emplace_back(m.captured(3).toInt(), m.captured(4).toInt(),
                                  m.captured(1).toInt(), m.captured(2).toInt());
        }
    }
    return monitors;
}

// Qt's screen holding a physical point. Qt 6.4 keeps each screen's physical
// origin as its logical one and divides only its size by the scale.
QScreen* screenAtDevice(QPoint point) {
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        if (QRect(g.topLeft(), g.size() * screen->devicePixelRatio()).contains(point)) {
            return screen;
        }
    }
    return nullptr;
}

// Our visible top-level window of that title, or none.
QWindow* visibleWindow(const QString& title) {
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        if (w->isVisible() && w->title() == title) {
            return w;
        }
    }
    return nullptr;
}

class ScreenLayout : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QUILLET_DESKTOP")) {
            GTEST_SKIP() << "needs the headless desktop (scripts/desktop run)";
        }
        monitors = desktopMonitors();
        ASSERT_FALSE(monitors.empty()) << "QUILLET_DESKTOP_MONITORS is not set";
        ASSERT_EQ(QGuiApplication::screens().size(), qsizetype(monitors.size()));
        scale = qEnvironmentVariable("QUILLET_DESKTOP_SCALE", "1").toDouble();
        target = monitors.back();
        // Qt's screen of the monitor to record, found by its physical place.
        targetScreen = screenAtDevice(target.center());
        ASSERT_NE(targetScreen, nullptr);
        ASSERT_DOUBLE_EQ(targetScreen->devicePixelRatio(), scale);
        ASSERT_EQ(targetScreen->geometry().size() * scale, target.size());

        qputenv(v4l2::syntheticCameraVariable, "640x360@30");
        platform = loadPlatform();
        ASSERT_EQ(platform->name(), u"x11");
        recorder = std::make_unique<Recorder>(platform->capture());
        recorder->setDesktopShell(&platform->shell());
        recorder->setIndicatorFactory(RecordingNotch::factory(platform->shell()));
        recorder->setSystemAudio(false);
        // The movie is looked at in the working folder: nothing is saved.
        recorder->setSaveLocationPrompt(
            [](SaveLocationRequest) -> Task<std::optional<QString>> { co_return std::nullopt; });
    }
    void TearDown() override {
        recorder.reset();
        platform.reset();
        qunsetenv(v4l2::syntheticCameraVariable);
    }

    // Record pressed; the picker answered by a click at a physical point.
    void record(QPoint pick) {
        recorder->startTask();
        ASSERT_TRUE(waitUntil([&] { return recorder->pickerPending(); }, 5000));
        // Every monitor dimmed, each by a layer of its own.
        ASSERT_TRUE(waitUntil(
            [&] {
                int covered = 0;
                for (QScreen* screen : QGuiApplication::screens()) {
                    for (QWindow* w : QGuiApplication::topLevelWindows()) {
                        covered += w->isVisible() && w->title() == "Quillet picker" &&
                                   w->geometry() == screen->geometry();
                    }
                }
                return covered == QGuiApplication::screens().size();
            },
            5000))
            << "the picker does not dim every monitor";
        for (int attempt = 0; attempt < 20 && recorder->pickerPending(); ++attempt) {
            clickAt(pick);
            waitUntil([&] { return !recorder->pickerPending(); }, 500);
        }
        ASSERT_FALSE(recorder->pickerPending());
        ASSERT_TRUE(waitUntil([&] { return recorder->recording() || !recorder->busy(); }, 10000));
        ASSERT_TRUE(recorder->recording()) << recorder->error().toStdString();
        ASSERT_TRUE(waitUntil([&] { return recordingOf(*recorder).captureStarted; }, 5000));
    }

    QString stopAndWait() {
        const QString folder = recordingOf(*recorder).directory.value_or(QString());
        recorder->stopTask();
        EXPECT_TRUE(waitUntil([&] { return !recorder->busy(); }, 60000));
        return folder + "/Screen.mp4";
    }

    // Every monitor back where the desktop put it (after one was switched
    // off), once Qt sees them all there again.
    void restoreMonitors() {
        QStringList layout;
        for (std::size_t i = 0; i < monitors.size(); ++i) {
            const QRect& m = monitors[i];
            layout << "--output" << QStringLiteral("DUMMY%1").arg(i) << "--mode"
                   << QStringLiteral("%1x%2_60").arg(m.width()).arg(m.height()) << "--pos"
                   << QStringLiteral("%1x%2").arg(m.x()).arg(m.y());
            if (i == 0) {
                layout << "--primary";
            }
        }
        ASSERT_EQ(run("xrandr", layout).exitCode, 0);
        ASSERT_TRUE(waitUntil(
            [&] {
                return QGuiApplication::screens().size() == qsizetype(monitors.size()) &&
                       std::all_of(monitors.begin(), monitors.end(),
                                   [](const QRect& m) { return screenAtDevice(m.center()); });
            },
            5000));
        spin(300);
    }

    // A logical rectangle of one of our windows in the physical pixels of
    // the target monitor's movie.
    QRectF inMovie(const QRectF& logical) const {
        const QPointF offset = logical.topLeft() - QPointF(targetScreen->geometry().topLeft());
        return QRectF(offset * scale, logical.size() * scale);
    }

    std::vector<QRect> monitors;
    QRect target;
    QScreen* targetScreen = nullptr;
    double scale = 1;
    std::unique_ptr<DesktopPlatform> platform;
    std::unique_ptr<Recorder> recorder;
};

// Where a test leaves a frame for people to look at, one per desktop layout.
QString lookAt(const QString& what) {
    return QDir::tempPath() + "/quillet-e2e-layout-" + what + "-" +
           qEnvironmentVariable("QUILLET_DESKTOP_MONITORS").section(',', -1) + "@" +
           qEnvironmentVariable("QUILLET_DESKTOP_SCALE", "1") + ".png";
}

// A drag with the left button by real XTest input, in physical pixels.
void dragWithPointer(QPoint from, QPoint to) {
    run("xdotool", {"mousemove",
                    QString::number(from.x()),
                    QString::number(from.y()),
                    "sleep",
                    "0.1",
                    "mousedown",
                    "1",
                    "sleep",
                    "0.1",
                    "mousemove",
                    QString::number((from.x() + to.x()) / 2),
                    QString::number((from.y() + to.y()) / 2),
                    "sleep",
                    "0.1",
                    "mousemove",
                    QString::number(to.x()),
                    QString::number(to.y()),
                    "sleep",
                    "0.1",
                    "mouseup",
                    "1"});
}

// The bounding box of the pixels of `image` near `colour`.
QRect areaOf(const QImage& image, const QColor& colour) {
    QRect found;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (distance(image.pixelColor(x, y), colour) < 10) {
                found |= QRect(x, y, 1, 1);
            }
        }
    }
    return found;
}

TEST_F(ScreenLayout, RecordsTheClickedMonitorAloneAtItsPhysicalSizeWithTheIndicatorOnIt) {
    const QRect placed(target.topLeft() + QPoint(200, 300), QSize(400, 300));
    test::TestWindow window(placed, blue, QStringLiteral("Blue window"));
    ASSERT_TRUE(window.waitViewable());
    const QRect frame = window.frame();

    record(target.center());
    ASSERT_TRUE(recordingOf(*recorder).recordingDisplay);
    // The indicator at the top of the recorded monitor, at its logical size,
    // drawn at the monitor's scale.
    QWindow* notch = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (notch = visibleWindow("Quillet recording")); }, 5000));
    EXPECT_TRUE(targetScreen->geometry().contains(notch->geometry()))
        << notch->geometry().x() << "," << notch->geometry().y() << " is not on the recorded "
        << "monitor";
    // At 1.5 Qt 6.4 gives a managed window a resize increment of 2 physical
    // pixels, which the window manager keeps to: a pixel less at most.
    EXPECT_NEAR(notch->width(), 2 * RecordingNotch::sideWidth, 1);
    EXPECT_NEAR(notch->height(), RecordingNotch::barHeight, 1);
    EXPECT_DOUBLE_EQ(notch->devicePixelRatio(), scale);
    const QRectF notchInMovie = inMovie(notch->geometry());
    spin(1500);
    const QString movie = stopAndWait();

    const QJsonObject video = firstStream(probe(movie), "video");
    EXPECT_EQ(video["width"].toInt(), target.width() / 2 * 2);
    EXPECT_EQ(video["height"].toInt(), target.height() / 2 * 2);
    const QImage picture = frameAtOrLast(movie, 1.0);
    ASSERT_FALSE(picture.isNull());
    // The window where it is on that monitor, in physical pixels.
    const QPoint inside = frame.center() - target.topLeft();
    EXPECT_LT(distance(picture.pixelColor(inside), QColor(0x22, 0x66, 0xaa)), 30)
        << picture.pixelColor(inside).name().toStdString();
    // The indicator's red dot, left of "REC": at its logical place times the
    // scale, so neither tiny nor blown up.
    const std::optional<QPointF> dot = redCentre(picture, notchInMovie.toAlignedRect());
    ASSERT_TRUE(dot) << "no indicator in the movie";
    // Left of "REC" and the pause button, centred together in the left part.
    const QPointF expected = notchInMovie.topLeft() + QPointF(17.5, 17) * scale;
    EXPECT_NEAR(dot->x(), expected.x(), 4 * scale);
    EXPECT_NEAR(dot->y(), expected.y(), 2 * scale);
    picture.save(lookAt("monitor"));
}

TEST_F(ScreenLayout, AWindowOnTheOtherMonitorIsFollowedAtItsPhysicalSize) {
    const QRect placed(target.topLeft() + QPoint(100, 120), QSize(640, 480));
    test::TestWindow window(placed, blue, QStringLiteral("Blue window"));
    ASSERT_TRUE(window.waitViewable());
    const QRect frame = window.frame();
    recorder->setCaptureDisplay(false);

    record(frame.center());
    EXPECT_FALSE(recordingOf(*recorder).recordingDisplay);
    spin(1000);
    // Across to the first monitor where there are two, along this one where not.
    const QPoint elsewhere = monitors.size() > 1 ? monitors.front().topLeft() + QPoint(300, 200)
                                                 : frame.topLeft() + QPoint(300, 200);
    window.move(elsewhere);
    ASSERT_TRUE(window.waitFrame([&](const QRect& f) { return f.topLeft() != frame.topLeft(); }));
    // The indicator goes along to the monitor the window is on now.
    QScreen* now = screenAtDevice(elsewhere + QPoint(1, 1));
    ASSERT_NE(now, nullptr);
    EXPECT_TRUE(waitUntil(
        [&] {
            const QWindow* notch = visibleWindow("Quillet recording");
            return notch && now->geometry().contains(notch->geometry());
        },
        3000))
        << "the indicator stayed behind";
    spin(1000);
    const QString movie = stopAndWait();

    const QJsonObject video = firstStream(probe(movie), "video");
    EXPECT_EQ(video["width"].toInt(), frame.width() / 2 * 2);
    EXPECT_EQ(video["height"].toInt(), frame.height() / 2 * 2);
    for (double at : {0.5, 1.8}) {
        const QColor seen = pixelAt(movie, at, QPoint(frame.width() / 2, frame.height() / 2));
        ASSERT_TRUE(seen.isValid()) << at;
        EXPECT_LT(distance(seen, QColor(0x22, 0x66, 0xaa)), 30) << at;
    }
}

TEST_F(ScreenLayout, APenMarkLandsInTheMovieWhereThePointerDrewIt) {
    recorder->setPresentation(true);
    recorder->presenter().setDesktopShell(&platform->shell());
    record(target.center());
    ASSERT_TRUE(waitUntil([&] { return visibleWindow("Quillet drawing tools") != nullptr; }, 5000));
    const QWindow* toolbar = visibleWindow("Quillet drawing tools");
    EXPECT_TRUE(targetScreen->geometry().contains(toolbar->geometry()))
        << "the drawing toolbar is not on the recorded monitor";
    EXPECT_DOUBLE_EQ(toolbar->devicePixelRatio(), scale);
    recorder->presenter().select(PresentationTool::pen);
    spin(300);
    // A short vertical stroke, far from the toolbar and the indicator.
    const QPoint from = target.topLeft() + QPoint(target.width() / 3, target.height() / 4);
    const QPoint to = from + QPoint(0, 120);
    run("xdotool", {"mousemove", QString::number(from.x()), QString::number(from.y())});
    run("xdotool", {"mousedown", "1"});
    for (int step = 1; step <= 12; ++step) {
        const QPoint p = from + (to - from) * step / 12;
        run("xdotool", {"mousemove", QString::number(p.x()), QString::number(p.y())});
        spin(30);
    }
    run("xdotool", {"mouseup", "1"});
    // The pointer away, so the cursor does not hide the mark.
    run("xdotool",
        {"mousemove", QString::number(target.right() - 40), QString::number(target.center().y())});
    recorder->presenter().select(PresentationTool::interact);
    spin(800);
    const QString movie = stopAndWait();

    // Its last picture, long after the pointer went away.
    const QImage picture = lastFrame(movie);
    ASSERT_FALSE(picture.isNull());
    picture.save(lookAt("mark"));
    // The stroke's middle row: the red centred on the pointer's column.
    const QPoint middle = (from + to) / 2 - target.topLeft();
    const std::optional<QPointF> mark =
        redCentre(picture, QRect(middle.x() - 30, middle.y() - 2, 61, 5));
    ASSERT_TRUE(mark) << "no mark near the stroke";
    EXPECT_NEAR(mark->x(), middle.x(), 2);
    // Its ends where the stroke began and ended, give or take the pen's cap.
    const std::optional<QPointF> column =
        redCentre(picture, QRect(middle.x() - 2, from.y() - target.top() - 40, 5, 201));
    ASSERT_TRUE(column);
    EXPECT_NEAR(column->y(), middle.y(), 4);
}

TEST_F(ScreenLayout, TheCameraBubbleComesOntoTheRecordedMonitorAtItsLogicalSize) {
    ASSERT_FALSE(platform->capture().cameras().empty()) << "no synthetic camera offered";
    recorder->setCamera(true);
    recorder->updatePreviewTask();
    ASSERT_TRUE(waitUntil([&] { return recorder->cameraController().panel() != nullptr; }, 5000))
        << recorder->error().toStdString();
    spin(300);
    record(target.center());
    spin(500);
    const QRect bubble = recorder->cameraController().panel()->frame();
    EXPECT_TRUE(targetScreen->availableGeometry().contains(bubble))
        << bubble.x() << "," << bubble.y() << " is not on the recorded monitor";
    EXPECT_EQ(bubble.size(), QSize(CameraPanel::defaultWidth, CameraPanel::defaultHeight));
    const QRectF bubbleInMovie = inMovie(bubble);
    spin(1000);
    const QString movie = stopAndWait();

    const QImage picture = frameAtOrLast(movie, 1.0);
    ASSERT_FALSE(picture.isNull());
    // The camera's moving pattern inside, the desktop just outside its corner.
    const QPoint inside = bubbleInMovie.center().toPoint();
    const QPoint beside = (bubbleInMovie.topLeft() - QPointF(10, 10) * scale).toPoint();
    EXPECT_GT(distance(picture.pixelColor(inside), picture.pixelColor(beside)), 60)
        << "no camera picture where the bubble is";
}

// A window recording's drawings are composited into the finished movie:
// the mark where the pointer drew it over the window, in the window's
// physical pixels.
TEST_F(ScreenLayout, AMarkOverARecordedWindowIsCompositedWhereThePointerDrewIt) {
    const QRect placed(target.topLeft() + QPoint(100, 120), QSize(800, 600));
    test::TestWindow window(placed, blue, QStringLiteral("Blue window"));
    ASSERT_TRUE(window.waitViewable());
    const QRect frame = window.frame();
    recorder->setCaptureDisplay(false);
    recorder->setPresentation(true);
    recorder->presenter().setDesktopShell(&platform->shell());
    const QString saved = QDir::tempPath() + "/quillet-e2e-layout-window.mp4";
    QFile::remove(saved);
    recorder->setSaveLocationPrompt(
        [&](SaveLocationRequest) -> Task<std::optional<QString>> { co_return saved; });

    record(frame.center());
    recorder->presenter().select(PresentationTool::pen);
    spin(300);
    const QPoint from = frame.topLeft() + QPoint(200, 150);
    const QPoint to = from + QPoint(0, 120);
    run("xdotool", {"mousemove", QString::number(from.x()), QString::number(from.y())});
    run("xdotool", {"mousedown", "1"});
    for (int step = 1; step <= 12; ++step) {
        const QPoint p = from + (to - from) * step / 12;
        run("xdotool", {"mousemove", QString::number(p.x()), QString::number(p.y())});
        spin(30);
    }
    run("xdotool", {"mouseup", "1"});
    run("xdotool",
        {"mousemove", QString::number(frame.right() - 20), QString::number(frame.bottom() - 20)});
    recorder->presenter().select(PresentationTool::interact);
    spin(800);
    recorder->stopTask();
    ASSERT_TRUE(waitUntil([&] { return !recorder->busy(); }, 120000));
    ASSERT_EQ(recorder->lastSaved(), saved) << recorder->error().toStdString();

    const QJsonObject video = firstStream(probe(saved), "video");
    EXPECT_EQ(video["width"].toInt(), frame.width() / 2 * 2);
    EXPECT_EQ(video["height"].toInt(), frame.height() / 2 * 2);
    const QImage picture = lastFrame(saved);
    ASSERT_FALSE(picture.isNull());
    picture.save(lookAt("window-mark"));
    const QPoint middle = (from + to) / 2 - frame.topLeft();
    const std::optional<QPointF> mark =
        redCentre(picture, QRect(middle.x() - 30, middle.y() - 2, 61, 5));
    ASSERT_TRUE(mark) << "no mark near the stroke";
    EXPECT_NEAR(mark->x(), middle.x(), 2);
    const std::optional<QPointF> column =
        redCentre(picture, QRect(middle.x() - 2, middle.y() - 100, 5, 201));
    ASSERT_TRUE(column);
    EXPECT_NEAR(column->y(), middle.y(), 4);
    QFile::remove(saved);
}

// The recorded monitor switched off while recording, the last one (the
// screen shrinks) or the first (its part of the screen stays): the recording
// ends saying so, and what was recorded is kept.
TEST_F(ScreenLayout, AMonitorUnpluggedWhileRecordedEndsTheRecordingAndKeepsIt) {
    if (monitors.size() < 2) {
        GTEST_SKIP() << "needs a desk of two monitors";
    }
    for (const std::size_t index : {monitors.size() - 1, std::size_t(0)}) {
        SCOPED_TRACE(index);
        const QRect monitor = monitors[index];
        record(monitor.center());
        spin(1500);
        const QString folder = recordingOf(*recorder).directory.value_or(QString());
        const QString output = QStringLiteral("DUMMY%1").arg(index);
        ASSERT_EQ(run("xrandr", {"--output", output, "--off"}).exitCode, 0);
        EXPECT_TRUE(waitUntil([&] { return !recorder->recording() && !recorder->busy(); }, 10000))
            << "still recording a monitor that is gone";
        EXPECT_EQ(recorder->error().toStdString(), "The recorded display was disconnected.");
        const QJsonObject video = firstStream(probe(folder + "/Screen.mp4"), "video");
        EXPECT_EQ(video["width"].toInt(), monitor.width() / 2 * 2);
        EXPECT_EQ(video["height"].toInt(), monitor.height() / 2 * 2);
        restoreMonitors();
    }
}

// The bubble's frame is remembered for each arrangement of monitors: one
// left on the second monitor comes back there when it is plugged in again,
// though the bubble was moved while it was away.
TEST_F(ScreenLayout, TheBubblesFrameIsRememberedForEachArrangementOfMonitors) {
    if (monitors.size() < 2) {
        GTEST_SKIP() << "needs a desk of two monitors";
    }
    const QRect onSecond(targetScreen->availableGeometry().topLeft() + QPoint(50, 60),
                         QSize(CameraPanel::defaultWidth, CameraPanel::defaultHeight));
    rememberCameraFrame(onSecond);
    const QString output = QStringLiteral("DUMMY%1").arg(monitors.size() - 1);
    ASSERT_EQ(run("xrandr", {"--output", output, "--off"}).exitCode, 0);
    ASSERT_TRUE(waitUntil(
        [&] { return QGuiApplication::screens().size() == qsizetype(monitors.size() - 1); }, 5000));
    EXPECT_FALSE(rememberedCameraFrame()) << "a frame on a monitor that is gone";
    const QRect onFirst(QPoint(100, 100), onSecond.size());
    rememberCameraFrame(onFirst);
    EXPECT_EQ(rememberedCameraFrame(), onFirst);
    restoreMonitors();
    EXPECT_EQ(rememberedCameraFrame(), onSecond);
}

// The pointer's picture in a display movie: its tip where the pointer is, as
// large as the cursor theme makes it at this scale.
TEST_F(ScreenLayout, TheCursorIsRecordedAtThePointerAtTheScalesSize) {
    const QRect placed(target.topLeft() + QPoint(200, 300), QSize(400, 300));
    test::TestWindow window(placed, blue, QStringLiteral("Blue window"));
    ASSERT_TRUE(window.waitViewable());
    const QRect frame = window.frame();
    const QColor colour(0x22, 0x66, 0xaa);
    record(target.center());
    const QPoint pointer = frame.topLeft() + QPoint(100, 100);
    run("xdotool", {"mousemove", QString::number(pointer.x()), QString::number(pointer.y())});
    spin(1500);
    const QString movie = stopAndWait();

    const QImage picture = frameAtOrLast(movie, 1.2);
    ASSERT_FALSE(picture.isNull());
    // What differs from the window around the pointer is the cursor.
    const QPoint at = pointer - target.topLeft();
    QRect drawn;
    for (int y = at.y() - 60; y < at.y() + 120; ++y) {
        for (int x = at.x() - 60; x < at.x() + 120; ++x) {
            if (distance(picture.pixelColor(x, y), colour) > 60) {
                drawn |= QRect(x, y, 1, 1);
            }
        }
    }
    picture.copy(QRect(at - QPoint(60, 60), QSize(180, 180))).save(lookAt("cursor"));
    ASSERT_FALSE(drawn.isEmpty()) << "no cursor in the movie";
    EXPECT_NEAR(drawn.left(), at.x(), 3 * scale);
    EXPECT_NEAR(drawn.top(), at.y(), 3 * scale);
    // The theme's arrow is 20 pixels tall at 1, 26 at 1.5 and 40 at 2 here:
    // never the 1x picture on a HiDPI screen.
    EXPECT_GE(drawn.height(), 16 * scale);
    EXPECT_LE(drawn.height(), 24 * scale);
}

// A screen screenshot is the monitor under the pointer; an area one is what
// was dragged on it; both in physical pixels.
TEST_F(ScreenLayout, ScreenshotsOfTheMonitorUnderThePointerAreAtPhysicalSize) {
    const QRect placed(target.topLeft() + QPoint(200, 300), QSize(400, 300));
    test::TestWindow window(placed, blue, QStringLiteral("Blue window"));
    ASSERT_TRUE(window.waitViewable());
    const QRect frame = window.frame();
    const QColor colour(0x22, 0x66, 0xaa);
    run("xdotool",
        {"mousemove", QString::number(target.center().x()), QString::number(target.center().y())});
    ASSERT_TRUE(waitUntil([&] { return targetScreen->geometry().contains(QCursor::pos()); }, 2000));

    x11::MaimScreenshotTool tool;
    ScreenshotService service(tool);
    service.setMode(ScreenshotMode::screen);
    service.capture();
    ASSERT_TRUE(waitUntil([&] { return !service.capturing(); }, 20000));
    const QImage screen(service.lastURL(), "PNG");
    // The desktop's Pictures folder is shared with the tests that count what
    // is in it.
    QFile::remove(service.lastURL());
    EXPECT_EQ(screen.size(), target.size());
    EXPECT_LT(distance(screen.pixelColor(frame.center() - target.topLeft()), colour), 10);

    // A drag across the window's top-left corner, on the same monitor.
    const QPoint from = frame.topLeft() - QPoint(50, 40);
    const QPoint to = frame.topLeft() + QPoint(150, 110);
    service.setMode(ScreenshotMode::area);
    service.capture();
    ASSERT_TRUE(
        waitUntil([&] { return visibleWindow("Quillet area selection") != nullptr; }, 5000));
    spin(300);
    run("xdotool", {"mousemove",
                    QString::number(from.x()),
                    QString::number(from.y()),
                    "sleep",
                    "0.1",
                    "mousedown",
                    "1",
                    "sleep",
                    "0.1",
                    "mousemove",
                    QString::number((from.x() + to.x()) / 2),
                    QString::number((from.y() + to.y()) / 2),
                    "sleep",
                    "0.1",
                    "mousemove",
                    QString::number(to.x()),
                    QString::number(to.y()),
                    "sleep",
                    "0.1",
                    "mouseup",
                    "1"});
    ASSERT_TRUE(waitUntil([&] { return !service.capturing(); }, 20000));
    const QImage area(service.lastURL(), "PNG");
    QFile::remove(service.lastURL());
    // Both end pixels of a drag count, as with a rectangle of two points.
    EXPECT_NEAR(area.width(), to.x() - from.x() + 1, 2);
    EXPECT_NEAR(area.height(), to.y() - from.y() + 1, 2);
    EXPECT_LT(distance(area.pixelColor(area.width() - 10, area.height() - 10), colour), 10);
    EXPECT_GT(distance(area.pixelColor(10, 10), colour), 30);
}

// With "every monitor" chosen a screen screenshot is the whole desk, each
// monitor at its place; an area may be dragged across the seam between two.
// Both in physical pixels.
TEST_F(ScreenLayout, ScreenshotsOfEveryMonitorAndAcrossTheSeamAreAtPhysicalSize) {
    if (monitors.size() < 2) {
        GTEST_SKIP() << "needs a desk of two monitors";
    }
    const QRect placed(target.topLeft() + QPoint(30, 40), QSize(400, 300));
    test::TestWindow window(placed, blue, QStringLiteral("Blue window"));
    ASSERT_TRUE(window.waitViewable());
    const QRect frame = window.frame();
    const QColor colour(0x22, 0x66, 0xaa);
    QRect desk;
    for (const QRect& monitor : monitors) {
        desk |= monitor;
    }

    x11::MaimScreenshotTool tool;
    ScreenshotService service(tool);
    service.setEveryMonitor(true);
    service.setMode(ScreenshotMode::screen);
    service.capture();
    ASSERT_TRUE(waitUntil([&] { return !service.capturing(); }, 20000));
    // The choice is kept in the settings: the next test starts from the
    // monitor under the pointer again.
    service.setEveryMonitor(false);
    const QImage all(service.lastURL(), "PNG");
    QFile::remove(service.lastURL());
    EXPECT_EQ(all.size(), desk.size());
    EXPECT_LT(distance(all.pixelColor(frame.center() - desk.topLeft()), colour), 10);

    // From the first monitor's right edge into the second one, over the
    // window's top-left corner.
    const QPoint from(monitors.front().right() - 100, frame.top() - 30);
    const QPoint to = frame.topLeft() + QPoint(150, 110);
    ASSERT_LT(from.x(), target.left());
    service.setMode(ScreenshotMode::area);
    service.capture();
    ASSERT_TRUE(
        waitUntil([&] { return visibleWindow("Quillet area selection") != nullptr; }, 5000));
    spin(300);
    dragWithPointer(from, to);
    ASSERT_TRUE(waitUntil([&] { return !service.capturing(); }, 20000));
    const QImage area(service.lastURL(), "PNG");
    QFile::remove(service.lastURL());
    area.save(lookAt("seam"));
    EXPECT_NEAR(area.width(), to.x() - from.x() + 1, 2);
    EXPECT_NEAR(area.height(), to.y() - from.y() + 1, 2);
    // The window's corner where it is, the first monitor's desktop left of it.
    const QRect inArea = areaOf(area, colour);
    ASSERT_FALSE(inArea.isEmpty()) << "no window in the area";
    EXPECT_NEAR(inArea.left(), frame.left() - from.x(), 2);
    EXPECT_NEAR(inArea.top(), frame.top() - from.y(), 2);
    EXPECT_GT(distance(area.pixelColor(10, area.height() - 10), colour), 30);
}

// A window screenshot is the window at its physical size: its client area,
// found by its colour in the picture, as large as the X server has it.
TEST_F(ScreenLayout, AWindowScreenshotIsTheWindowAtItsPhysicalSize) {
    const QRect placed(target.topLeft() + QPoint(200, 300), QSize(500, 320));
    test::TestWindow window(placed, blue, QStringLiteral("Blue window"));
    ASSERT_TRUE(window.waitViewable());
    const QRect frame = window.frame();
    const QColor colour(0x22, 0x66, 0xaa);

    x11::MaimScreenshotTool tool;
    ScreenshotService service(tool);
    service.setMode(ScreenshotMode::window);
    service.capture();
    // The selection runs in the tool's own process: its click is tried until
    // it is taken.
    for (int attempt = 0; attempt < 20 && service.capturing(); ++attempt) {
        spin(500);
        clickAt(frame.center());
        waitUntil([&] { return !service.capturing(); }, 1000);
    }
    ASSERT_FALSE(service.capturing());
    const QImage picture(service.lastURL(), "PNG");
    QFile::remove(service.lastURL());
    ASSERT_FALSE(picture.isNull()) << service.message().toStdString();
    picture.save(lookAt("window-shot"));
    const QRect client = areaOf(picture, colour);
    EXPECT_EQ(client.size(), frame.size());
    // The decorations around it at most, never the rest of the screen.
    EXPECT_LE(picture.width(), frame.width() + 20 * scale);
    EXPECT_LE(picture.height(), frame.height() + 60 * scale);
}

// The drawing toolbar dragged to a new place comes back there for the next
// recording of that monitor; its place is kept for each arrangement of
// monitors, like the camera bubble's.
TEST_F(ScreenLayout, TheToolbarsPlaceIsRememberedForEachArrangementOfMonitors) {
    recorder->setPresentation(true);
    recorder->presenter().setDesktopShell(&platform->shell());
    record(target.center());
    QWindow* toolbar = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] { return (toolbar = visibleWindow("Quillet drawing tools")) != nullptr; }, 5000));
    const QRect before = toolbar->geometry();
    // Its background left of the buttons, in physical pixels, dragged up.
    const QPoint origin = targetScreen->geometry().topLeft();
    const QPoint grip =
        origin + (before.topLeft() + QPoint(6, before.height() / 2) - origin) * scale;
    const QPoint lift(0, -int(200 * scale));
    dragWithPointer(grip, grip + lift);
    ASSERT_TRUE(waitUntil([&] { return toolbar->geometry().y() < before.y() - 150; }, 3000))
        << "the toolbar was not dragged";
    spin(300);
    const QRect dragged = toolbar->geometry();
    stopAndWait();

    record(target.center());
    ASSERT_TRUE(waitUntil(
        [&] { return (toolbar = visibleWindow("Quillet drawing tools")) != nullptr; }, 5000));
    EXPECT_EQ(toolbar->geometry().topLeft(), dragged.topLeft()) << "not where it was left";
    stopAndWait();

    if (monitors.size() < 2) {
        return;
    }
    // Another arrangement has a place of its own; this one's comes back
    // with its monitors.
    const QString output = QStringLiteral("DUMMY%1").arg(monitors.size() - 1);
    ASSERT_EQ(run("xrandr", {"--output", output, "--off"}).exitCode, 0);
    ASSERT_TRUE(waitUntil(
        [&] { return QGuiApplication::screens().size() == qsizetype(monitors.size() - 1); }, 5000));
    const QLatin1String key(PresentationSession::toolbarPlaceKey);
    const QLatin1String group(PresentationSession::toolbarPlacesGroup);
    EXPECT_FALSE(rememberedPlace(key, group)) << "a place on a monitor that is gone";
    const QRect onFirst(QPoint(100, 100), dragged.size());
    rememberPlace(key, group, onFirst);
    restoreMonitors();
    EXPECT_EQ(rememberedPlace(key, group), dragged);
}

} // namespace
} // namespace quillet::e2e
