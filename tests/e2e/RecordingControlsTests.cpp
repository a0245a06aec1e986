// The recording controls on the real desktop: an area, a countdown, a pause
// and resume, checked by decoding the movies.

#include "DesktopDriver.h"
#include "base/HostClock.h"
#include "platform/linux/PlatformLoader.h"
#include "recorder/Recorder.h"
#include "support/CurrentRecording.h"
#include "ui/CountdownWindow.h"
#include "ui/RecordingNotch.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonObject>
#include <QScreen>
#include <QStandardPaths>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace quillet::e2e {
namespace {

constexpr double frame = 1.0 / 30;

class RecordingControls : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QUILLET_DESKTOP")) {
            GTEST_SKIP() << "needs the headless desktop (scripts/desktop run)";
        }
        platform = loadPlatform();
        ASSERT_EQ(platform->name(), u"x11");
        recorder = std::make_unique<Recorder>(platform->capture());
        screen = QGuiApplication::primaryScreen()->geometry();
    }
    void TearDown() override {
        recorder.reset();
        platform.reset();
    }

    QString movies() const {
        return QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    }
    QStringList unfinished() const {
        return QDir(movies() + "/Quillet/Unfinished").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }

    // Record pressed; the picker answered by a click (or, for an area, a
    // drag from `from` to `to`, both pixels included).
    void pick(std::optional<std::pair<QPoint, QPoint>> drag = std::nullopt) {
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
        ASSERT_FALSE(recorder->pickerPending());
    }
    void startRecording(std::optional<std::pair<QPoint, QPoint>> drag = std::nullopt) {
        pick(drag);
        ASSERT_TRUE(waitUntil([&] { return recorder->recording() || !recorder->busy(); }, 20000));
        ASSERT_TRUE(recorder->recording()) << recorder->error().toStdString();
        ASSERT_TRUE(waitUntil([&] { return recordingOf(*recorder).captureStarted; }, 5000));
    }
    void stopAndSaveAs(const QString& name) {
        recorder->stopTask();
        ASSERT_TRUE(answerSaveDialog(name))
            << "no save dialog; error: " << recorder->error().toStdString();
        ASSERT_TRUE(waitUntil([&] { return !recorder->busy(); }, 30000));
    }

    std::unique_ptr<DesktopPlatform> platform;
    std::unique_ptr<Recorder> recorder;
    QRect screen;
};

TEST_F(RecordingControls, AnAreaRecordingIsThatRectangleOfTheDisplay) {
    ColourWindow window(QRect(600, 300, 400, 300), QColor(220, 40, 40));
    ASSERT_TRUE(window.showAndWait());
    recorder->setCaptureArea(true);
    // 601 × 401 pixels dragged: the movie is 600 × 400.
    startRecording(std::pair{QPoint(500, 250), QPoint(1100, 650)});
    EXPECT_EQ(recordingOf(*recorder).captureRect, QRectF(500, 250, 600, 400));
    spin(1500);
    stopAndSaveAs("area-recording");
    ASSERT_TRUE(recorder->error().isNull()) << recorder->error().toStdString();
    const QString saved = movies() + "/area-recording.mp4";
    const QJsonObject video = firstStream(probe(saved), "video");
    EXPECT_EQ(video["width"].toInt(), 600);
    EXPECT_EQ(video["height"].toInt(), 400);
    // The window's middle, in the area's pixels; and the desktop beside it.
    const QColor inside = pixelAt(saved, 1.0, QPoint(300, 200));
    EXPECT_NEAR(inside.red(), 220, 16) << inside.name().toStdString();
    EXPECT_NEAR(inside.green(), 40, 16) << inside.name().toStdString();
    const QColor outside = pixelAt(saved, 1.0, QPoint(40, 20));
    EXPECT_GT(std::abs(outside.red() - 220) + std::abs(outside.green() - 40), 60)
        << outside.name().toStdString();
    // The next area recording offers this one again: Enter takes it.
    recorder->setCaptureArea(true);
    recorder->startTask();
    ASSERT_TRUE(waitUntil([&] { return recorder->pickerPending(); }, 5000));
    spin(600);
    run("xdotool", {"key", "Return"});
    ASSERT_TRUE(waitUntil([&] { return recorder->recording() || !recorder->busy(); }, 20000));
    ASSERT_TRUE(recorder->recording()) << recorder->error().toStdString();
    EXPECT_EQ(recordingOf(*recorder).captureRect, QRectF(500, 250, 600, 400));
    ASSERT_TRUE(waitUntil([&] { return recordingOf(*recorder).captureStarted; }, 5000));
    spin(500);
    stopAndSaveAs("area-again");
}

// The indicator stands beside the area it records, so the area's movie never
// shows it: here the area covers the indicator's usual place at the top.
TEST_F(RecordingControls, TheIndicatorStandsOutsideTheRecordedArea) {
    recorder->setIndicatorFactory(RecordingNotch::factory(platform->shell()));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect usual = RecordingNotch::frameOn(screen, available);
    const QRect area(usual.center().x() - 300, available.top() + 10, 600, 400);
    const QColor colour(230, 220, 90);
    ColourWindow window(area.adjusted(-20, -10, 20, 20), colour);
    ASSERT_TRUE(window.showAndWait());
    recorder->setCaptureArea(true);
    startRecording(std::pair{area.topLeft(), area.bottomRight()});
    ASSERT_EQ(recordingOf(*recorder).captureRect, QRectF(area));
    QWindow* notch = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (QWindow* w : QGuiApplication::topLevelWindows()) {
                if (w->title() == u"Quillet recording" && w->isExposed()) {
                    notch = w;
                }
            }
            return notch != nullptr;
        },
        5000));
    EXPECT_FALSE(notch->geometry().intersects(area))
        << notch->geometry().x() << "," << notch->geometry().y();
    EXPECT_TRUE(available.contains(notch->geometry()));
    spin(1500);
    stopAndSaveAs("area-indicator");
    ASSERT_TRUE(recorder->error().isNull()) << recorder->error().toStdString();
    const QString saved = movies() + "/area-indicator.mp4";
    // Where the indicator usually stands, every frame is the window's colour:
    // neither its black nor its red dot.
    const QRect usualInMovie = usual.intersected(area).translated(-area.topLeft());
    const std::vector<FrameLevel> levels = frameLevels(saved, usualInMovie);
    // A still screen gives few frames, each held until the next.
    ASSERT_FALSE(levels.empty());
    const double luma = 0.299 * colour.red() + 0.587 * colour.green() + 0.114 * colour.blue();
    for (const FrameLevel& level : levels) {
        ASSERT_NEAR(level.luma, luma, 12) << "at " << level.time;
    }
    // A little before its time: the seek is given to the millisecond.
    const QImage last = frameAt(saved, std::max(0.0, levels.back().time - 0.01));
    ASSERT_FALSE(last.isNull());
    int unlike = 0;
    for (int y = 0; y < last.height(); ++y) {
        for (int x = 0; x < last.width(); ++x) {
            const QColor c = last.pixelColor(x, y);
            unlike += std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                          std::abs(c.blue() - colour.blue()) >
                      60;
        }
    }
    // Only the pointer may differ.
    EXPECT_LT(unlike, 600);
}

TEST_F(RecordingControls, ACancelledCountdownWritesNothing) {
    recorder->setCountdownFactory([this](QRect over) -> std::unique_ptr<RecordingCountdown> {
        return std::make_unique<CountdownWindow>(platform->shell(), over, 5);
    });
    const QStringList before = unfinished();
    for (const bool escape : {true, false}) {
        pick();
        ASSERT_TRUE(waitUntil([&] { return recorder->countingDown(); }, 5000));
        spin(800);
        if (escape) {
            run("xdotool", {"key", "Escape"});
        } else {
            // The indicator's stop, or quillet --stop.
            recorder->stopTask();
        }
        ASSERT_TRUE(waitUntil([&] { return !recorder->busy(); }, 5000)) << escape;
        EXPECT_FALSE(recorder->recording());
        EXPECT_FALSE(recordingOf(*recorder).captureStarted);
        EXPECT_TRUE(recorder->error().isEmpty()) << recorder->error().toStdString();
        EXPECT_EQ(unfinished(), before) << "no working folder for a cancelled countdown";
    }
}

TEST_F(RecordingControls, APausedRecordingHasNoGapAndNoFrozenStretch) {
    ColourWindow window(QRect(200, 200, 400, 300), Qt::black);
    ASSERT_TRUE(window.showAndWait());
    TonePlayer tone;
    ASSERT_TRUE(tone.ok());
    ASSERT_TRUE(waitUntil([&] { return tone.steady(); }, 10000));
    startRecording();
    tone.playAt(HostClock::now() + 0.2, 6.0, 440);
    // Dark steps, then mid grey while paused, then bright steps.
    for (int i = 0; i < 20; ++i) {
        window.paintNow(QColor::fromRgb(2 * i, 2 * i, 2 * i));
        spin(100);
    }
    recorder->pauseTask();
    ASSERT_TRUE(waitUntil([&] { return recorder->paused(); }, 2000));
    EXPECT_EQ(recorder->status(), u"Paused");
    const QString held = recorder->elapsed();
    for (int i = 0; i < 20; ++i) {
        window.paintNow(QColor(128, 128, 128));
        spin(100);
    }
    EXPECT_EQ(recorder->elapsed(), held) << "the time is held while paused";
    // What is on screen at the resume is recorded from there: the first
    // bright step is painted before it.
    window.paintNow(QColor(210, 210, 210));
    spin(200);
    recorder->resumeTask();
    ASSERT_TRUE(waitUntil([&] { return !recorder->paused(); }, 2000));
    for (int i = 0; i < 20; ++i) {
        window.paintNow(QColor::fromRgb(210 + 2 * i, 210 + 2 * i, 210 + 2 * i));
        spin(100);
    }
    stopAndSaveAs("paused-recording");
    ASSERT_TRUE(recorder->error().isNull()) << recorder->error().toStdString();
    const QString saved = movies() + "/paused-recording.mp4";

    const Recording* recording = recorder->currentRecording();
    ASSERT_TRUE(recording);
    ASSERT_EQ(recording->pauses.size(), 1u);
    const double paused = *recording->pauses.front().end - recording->pauses.front().start;
    // Twenty steps of 0.1 s, longer on a loaded machine.
    EXPECT_GT(paused, 2.1);
    EXPECT_LT(paused, 5.0);
    const double expected = *recordingOf(*recorder).recordingStopHostTime -
                            recordingOf(*recorder).annotationClock->hostStart - paused;
    const double duration = firstStream(probe(saved), "video")["duration"].toString().toDouble();
    EXPECT_NEAR(duration, expected, frame + 1e-3);

    // The painter's steps go on across the cut: dark, then bright, nothing
    // of the grey painted while paused, and no stretch without frames.
    const std::vector<FrameLevel> levels = frameLevels(saved, QRect(250, 250, 300, 200));
    ASSERT_FALSE(levels.empty());
    for (const FrameLevel& level : levels) {
        EXPECT_TRUE(level.luma < 70 || level.luma > 180) << level.time << ": " << level.luma;
    }
    const auto bright = std::find_if(levels.begin(), levels.end(),
                                     [](const FrameLevel& l) { return l.luma > 180; });
    ASSERT_NE(bright, levels.end());
    ASSERT_NE(bright, levels.begin());
    EXPECT_LT(bright->time - std::prev(bright)->time, 0.25) << "a gap at the cut";
    // Sound on both sides of the cut.
    const DecodedAudio sound = decodeAudio(saved);
    const auto level = [&](double from, double to) {
        double sum = 0;
        size_t n = 0;
        for (size_t i = size_t(std::max(0.0, (from - sound.start) * 48000));
             i < sound.samples.size() && i < size_t((to - sound.start) * 48000); ++i, ++n) {
            sum += double(sound.samples[i]) * sound.samples[i];
        }
        return n ? std::sqrt(sum / double(n)) : 0.0;
    };
    EXPECT_GT(level(0.5, bright->time - 0.2), 0.1);
    EXPECT_GT(level(bright->time + 0.2, duration - 0.3), 0.1);
}

} // namespace
} // namespace quillet::e2e
