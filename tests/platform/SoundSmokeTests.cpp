/*
 * Plays a generated tone into the test desktop's sink while parec records that sink's monitor,
 * then measures the recording's level, which checks the sound fixtures without the capture code.
 */
#include "fixtures/Desktop.h"
#include "fixtures/Tone.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quillet::test;

namespace {

TEST(SoundSmoke, AToneIsFoundAtItsLevelInARecordingOfTheMonitor) {
    if (!onTestDesktop()) {
        GTEST_SKIP() << "needs the test desktop";
    }
    QTemporaryDir dir;
    const QString tone = dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(makeTone(tone, 2));
    QProcess parec;
    parec.start(QStringLiteral("parec"),
                {"-d", qEnvironmentVariable("QUILLET_DESKTOP_SINK") + ".monitor",
                 "--format=float32le", "--rate=48000", "--channels=2", "--raw",
                 "--latency-msec=20"});
    ASSERT_TRUE(parec.waitForStarted());
    // The first bytes show that parec is really recording; a tone played before that could be
    // lost.
    ASSERT_TRUE(parec.waitForReadyRead(5000));
    ASSERT_TRUE(runTool(QStringLiteral("paplay"),
                        {"-d", qEnvironmentVariable("QUILLET_DESKTOP_SINK"), tone}));
    QByteArray recorded = parec.readAll();
    // A little more, so the tone's end is in.
    while (recorded.size() < int(0.3 * 48000 * 8) && parec.waitForReadyRead(2000)) {
        // The loop's threshold is 115200 bytes: 0.3 s at 48000 frames of two 4-byte floats.
        recorded += parec.readAll();
    }
    parec.terminate();
    parec.waitForFinished();
    recorded += parec.readAll();
    // The division drops a float cut off at the end of the data.
    std::vector<float> samples(size_t(recorded.size()) / sizeof(float));
    std::memcpy(samples.data(), recorded.constData(), samples.size() * sizeof(float));
    EXPECT_NEAR(peakRmsDb(samples, 2), -9.03, 0.5);
}

} // namespace
