#include "MovieProbe.h"
#include "platform/ffmpeg/FFmpegMedia.h"

#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::test;

namespace {

TEST(CrashSafety, AKilledRecordingKeepsAllButItsLastTwoSeconds) {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("Screen.mp4"));
    QProcess helper;
    helper.start(QStringLiteral(WRITER_KILL_HELPER), {path});
    ASSERT_TRUE(helper.waitForStarted());
    // Let it record for a while, then kill it without warning.
    double last = 0;
    QByteArray pending;
    while (last < 4.0 && helper.waitForReadyRead(5000)) {
        pending += helper.readAllStandardOutput();
        int newline;
        while ((newline = pending.indexOf('\n')) >= 0) {
            last = pending.left(newline).toDouble();
            pending.remove(0, newline + 1);
        }
    }
    ASSERT_GE(last, 4.0) << helper.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(helper.processId()), SIGKILL);
    helper.waitForFinished();

    auto streams = MovieProbe::streams(path);
    ASSERT_GE(streams.size(), 2u);
    EXPECT_EQ(streams[0].type, "video");
    auto frames = MovieProbe::videoFrames(path);
    ASSERT_FALSE(frames.empty());
    EXPECT_NEAR(frames.front().time, 0.0, 1e-3);
    EXPECT_GE(frames.back().time, last - 2.0);
    // Every frame up to there, at its time.
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_NEAR(frames[i].time, static_cast<double>(i) / 30, 1e-3) << i;
    }
    int rate = 0;
    auto sound = MovieProbe::audio(path, 1, &rate);
    EXPECT_GE(static_cast<double>(sound.size()) / rate, last - 2.0);
    EXPECT_NEAR(toneLevel(sound, rate, 0.5, last - 2.5, 440), 0.3, 0.03);
    EXPECT_GE(ffmpeg::movieDuration(path), last - 2.0);
}

} // namespace
