#include "RecorderFixture.h"
#include "recorder/FrameLoss.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::test;

namespace {

TEST(FrameLoss, WarnsFromALossUntilSecondsWithoutOneAndSumsUpForTheLog) {
    FrameLoss loss;
    EXPECT_FALSE(loss.report(0, 90, 10.0)) << "nothing lost yet";
    EXPECT_FALSE(loss.warning());
    EXPECT_TRUE(loss.summary().isEmpty());

    EXPECT_TRUE(loss.report(3, 120, 11.0));
    EXPECT_TRUE(loss.warning());
    EXPECT_FALSE(loss.report(3, 150, 12.0)) << "the same count again changes nothing";
    EXPECT_FALSE(loss.tick(11.0 + FrameLoss::kShownFor - 0.1));
    EXPECT_FALSE(loss.report(5, 180, 14.0)) << "a later loss keeps the warning up";
    EXPECT_FALSE(loss.tick(11.0 + FrameLoss::kShownFor + 0.1)) << "five seconds after the last";
    EXPECT_TRUE(loss.tick(14.0 + FrameLoss::kShownFor));
    EXPECT_FALSE(loss.warning());
    EXPECT_EQ(loss.summary(),
              QStringLiteral("5 of 180 screen frames were dropped: the computer was too busy."));
}

using RecorderFrameLoss = RecorderFixture;

// Slots the stream left without a frame reach the indicator's warning while
// recording and the log at the finish; nothing is shown once it has stopped.
TEST_F(RecorderFrameLoss, SlotsWithoutAFrameShowTheWarning) {
    startWith(displayFilterFor(QRectF(0, 0, 1280, 720)));
    ASSERT_TRUE(recorder->recording());
    QSignalSpy changed(recorder.get(), &Recorder::warningChanged);
    const double first = HostClock::now() - 2.0;
    ScriptedStream* stream = platform.stream();
    stream->deliverFrame(first);
    stream->deliverFrame(first + 1.0 / 30, FrameStatus::idle);
    stream->drain();
    ASSERT_TRUE(waitUntil([this] { return recordingOf(*recorder).captureStarted; }));
    EXPECT_TRUE(recorder->warning().isEmpty()) << "every slot so far has its frame";

    // A second with no frame at all.
    stream->deliverFrame(first + 1.0 + 2.0 / 30);
    stream->drain();
    ASSERT_TRUE(waitUntil([this] { return !recorder->warning().isEmpty(); }));
    EXPECT_EQ(recorder->warning(), FrameLoss::warningText());
    EXPECT_GE(changed.count(), 1);

    answer = [](const SaveLocationRequest&) { return std::nullopt; };
    ::testing::internal::CaptureStderr();
    runTask(recorder->stop());
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("screen frames were dropped: the computer was too busy."), std::string::npos)
        << log;
    EXPECT_TRUE(recorder->warning().isEmpty());
}

} // namespace
