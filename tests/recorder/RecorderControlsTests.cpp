// Area, countdown and pause as the recorder runs them, on the scripted
// platform: what the picker is asked, what the stream and the writer are
// told, and what stays behind.

#include "RecorderFixture.h"
#include "base/HostClock.h"
#include "camera/RecordingManifest.h"

#include <QDir>
#include <gtest/gtest.h>

namespace quillet::test {
namespace {

// A countdown the test ends.
struct ScriptedCountdown : RecordingCountdown {
    explicit ScriptedCountdown(std::function<void(bool)>& done)
        : m_done(done) {}
    void run(std::function<void(bool)> done) override { m_done = std::move(done); }
    void cancel() override {
        if (auto done = std::exchange(m_done, nullptr)) {
            done(false);
        }
    }
    std::function<void(bool)>& m_done;
};

class RecorderControls : public RecorderFixture {};

TEST_F(RecorderControls, AnAreaIsPickedAsSuchAndOfferedAgain) {
    recorder->setCaptureArea(true);
    EXPECT_TRUE(recorder->captureDisplay());
    ContentFilter area = displayFilterFor(QRectF(0, 0, 1280, 720));
    area = ContentFilter::forArea(area.includedDisplays.front(), QRectF(100, 50, 640, 360));
    startWith(area);
    ASSERT_TRUE(recorder->recording()) << recorder->error().toStdString();
    ScriptedPicker& picker = platform.scriptedPicker();
    EXPECT_EQ(picker.presentedStyle(), PickerMode::singleArea);
    EXPECT_FALSE(picker.configuration().offeredArea);
    EXPECT_EQ(platform.stream()->configuration().width, 640);
    EXPECT_EQ(platform.stream()->configuration().height, 360);
    EXPECT_EQ(recordingOf(*recorder).captureRect, QRectF(100, 50, 640, 360));
    runTask(recorder->stop());
    ASSERT_TRUE(waitUntil([this] { return !recorder->busy(); }));

    recorder->setCaptureArea(true);
    platform.scriptedPicker().answerNextWith(ScriptedPicker::Cancel{});
    runTask(recorder->start());
    EXPECT_EQ(picker.configuration().offeredArea, QRectF(100, 50, 640, 360));
}

TEST_F(RecorderControls, ACancelledCountdownLeavesNothingBehind) {
    std::function<void(bool)> done;
    QRect over;
    recorder->setCountdownFactory([&](QRect rect) -> std::unique_ptr<RecordingCountdown> {
        over = rect;
        return std::make_unique<ScriptedCountdown>(done);
    });
    platform.scriptedPicker().answerNextWith(displayFilterFor(QRectF(0, 0, 1280, 720)));
    recorder->startTask();
    ASSERT_TRUE(waitUntil([&] { return recorder->countingDown(); }));
    EXPECT_EQ(over, QRect(0, 0, 1280, 720));
    EXPECT_EQ(platform.streamsMade(), 0);
    // The indicator's stop (and --stop) cancels it.
    recorder->stopTask();
    ASSERT_TRUE(waitUntil([&] { return !recorder->busy(); }));
    EXPECT_FALSE(recorder->recording());
    EXPECT_EQ(platform.streamsMade(), 0);
    EXPECT_TRUE(QDir(unfinished()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());

    // Reaching zero starts the recording.
    platform.scriptedPicker().answerNextWith(displayFilterFor(QRectF(0, 0, 1280, 720)));
    recorder->startTask();
    ASSERT_TRUE(waitUntil([&] { return recorder->countingDown(); }));
    std::exchange(done, nullptr)(true);
    ASSERT_TRUE(waitUntil([&] { return recorder->recording(); }));
    EXPECT_EQ(platform.streamsMade(), 1);
}

TEST_F(RecorderControls, APauseHoldsTheTimeStopsTheScreenAndLeavesTheClockOut) {
    startRecording();
    const double hostStart = recordingOf(*recorder).annotationClock->hostStart;
    runTask(recorder->pause());
    EXPECT_TRUE(recorder->paused());
    EXPECT_EQ(recorder->status(), "Paused");
    ASSERT_TRUE(waitUntil([&] { return platform.stream()->configuration().paused; }));
    const Recording& recording = *recorder->currentRecording();
    ASSERT_EQ(recording.pauses.size(), 1u);
    const double pausedAt = recording.pauses.front().start;
    // Within the pause the clock stands at its start.
    EXPECT_NEAR(*recording.mediaTime(pausedAt + 5), pausedAt - hostStart, 1e-9);
    // A second pause does nothing.
    runTask(recorder->pause());
    EXPECT_EQ(recording.pauses.size(), 1u);

    runTask(recorder->resume());
    EXPECT_FALSE(recorder->paused());
    ASSERT_TRUE(waitUntil([&] { return !platform.stream()->configuration().paused; }));
    ASSERT_TRUE(recording.pauses.front().end);
    const double length = *recording.pauses.front().end - pausedAt;
    EXPECT_NEAR(*recording.mediaTime(pausedAt + length + 2), pausedAt - hostStart + 2, 1e-9);

    // The details keep it.
    const auto manifest = RecordingManifest::read(*recordingOf(*recorder).directory);
    ASSERT_TRUE(manifest);
    ASSERT_EQ(manifest->pauses.size(), 1u);
    EXPECT_NEAR(manifest->pauses.front().at, pausedAt - hostStart, 1e-6);
    EXPECT_NEAR(*manifest->pauses.front().length, length, 1e-6);
}

} // namespace
} // namespace quillet::test
