#include "MovieProbe.h"
#include "platform/ffmpeg/FFmpegMedia.h"
#include "platform/ffmpeg/InterruptedMovie.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>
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
    // Output arrives in arbitrary pieces, so a partial line waits here for its newline; parsed
    // early, "3.967" could be read as 3.9.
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
    // With a last printed time of 4.0 s, the frames must reach at least 2.0 s.
    EXPECT_GE(frames.back().time, last - 2.0);
    // Every frame up to there, at its time.
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_NEAR(frames[i].time, static_cast<double>(i) / 30, 1e-3) << i;
    }
    int rate = 0;
    auto sound = MovieProbe::audio(path, 1, &rate);
    EXPECT_GE(static_cast<double>(sound.size()) / rate, last - 2.0);
    // The helper plays 440 Hz at amplitude 0.3. The window stops half a second short of the
    // guaranteed sound: for 4.0 s it covers 0.5 to 1.5 s.
    EXPECT_NEAR(toneLevel(sound, rate, 0.5, last - 2.5, 440), 0.3, 0.03);
    EXPECT_GE(ffmpeg::movieDuration(path), last - 2.0);

    // Finished later, the file becomes an ordinary movie with the same
    // frames at the same times and its sound where it was.
    ASSERT_TRUE(ffmpeg::isInterruptedMovie(path));
    ffmpeg::completeInterruptedMovie(path);
    EXPECT_FALSE(ffmpeg::isInterruptedMovie(path));
    const auto boxes = MovieProbe::topLevelBoxes(path);
    // No fragments remain, and the index now comes before the media data.
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "moof"), 0);
    EXPECT_LT(std::find(boxes.begin(), boxes.end(), "moov"),
              std::find(boxes.begin(), boxes.end(), "mdat"));
    const auto completed = MovieProbe::videoFrames(path);
    ASSERT_EQ(completed.size(), frames.size());
    for (size_t i = 0; i < completed.size(); ++i) {
        EXPECT_NEAR(completed[i].time, frames[i].time, 1e-3) << i;
    }
    int completedRate = 0;
    const auto heard = MovieProbe::audio(path, 1, &completedRate);
    // The encoder's priming is taken off, as a normal finish does: the tone
    // is 1024 samples earlier than in the interrupted file.
    ASSERT_EQ(completedRate, rate);
    ASSERT_GT(heard.size(), size_t(rate));
    double worst = 0;
    // At 48 kHz this compares samples 24000 to 47999 with 25024 to 49023, which the two seconds of
    // sound required above contain.
    for (size_t i = size_t(rate / 2); i < size_t(rate); ++i) {
        worst = std::max(worst, double(std::abs(heard[i] - sound[i + 1024])));
    }
    EXPECT_LT(worst, 0.02);
}

// Killed while paused, long after its last picture: the file holds every
// frame up to the pause, the encoder's delayed ones included.
TEST(CrashSafety, AKilledPausedRecordingKeepsEveryFrameUpToThePause) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Screen.mp4"));
    QProcess helper;
    helper.start(QStringLiteral(WRITER_KILL_HELPER), {path, QStringLiteral("3")});
    ASSERT_TRUE(helper.waitForStarted());
    double last = -1;
    bool paused = false;
    QByteArray pending;
    while (!paused && helper.waitForReadyRead(10000)) {
        pending += helper.readAllStandardOutput();
        int newline;
        while ((newline = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(newline);
            pending.remove(0, newline + 1);
            if (line == "paused") {
                paused = true;
            } else {
                last = line.toDouble();
            }
        }
    }
    ASSERT_TRUE(paused) << helper.readAllStandardError().toStdString();
    ASSERT_GT(last, 2.0);
    // Paused for several fragment intervals, then killed without warning.
    QThread::msleep(2500);
    ::kill(static_cast<pid_t>(helper.processId()), SIGKILL);
    helper.waitForFinished();

    ASSERT_TRUE(ffmpeg::isInterruptedMovie(path));
    const auto frames = MovieProbe::videoFrames(path);
    const size_t handed = static_cast<size_t>(std::lround(last * 30)) + 1;
    // Each at its time; the last picture may be held once more, up to
    // where the pause began.
    ASSERT_GE(frames.size(), handed);
    EXPECT_LE(frames.size(), handed + 1);
    for (size_t i = 0; i < handed; ++i) {
        ASSERT_NEAR(frames[i].time, static_cast<double>(i) / 30, 1e-3) << i;
    }
    EXPECT_LT(frames.back().time, last + 3.0 / 30);
}

TEST(CrashSafety, ACompleteMovieIsNotAnInterruptedOne) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plain.mp4"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=64x48:duration=1", "-c:v",
                  "libx264", "-pix_fmt", "yuv420p", path});
    ASSERT_TRUE(ffmpeg.waitForFinished(30000));
    EXPECT_FALSE(ffmpeg::isInterruptedMovie(path));
    // A file that can't be opened is an error, not a "no".
    EXPECT_THROW(ffmpeg::isInterruptedMovie(dir.filePath(QStringLiteral("missing.mp4"))), Error);
}

} // namespace
