#include "fixtures/Desktop.h"
#include "fixtures/Tone.h"
#include "platform/pulse/PulseConnection.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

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

// The process's umask as the kernel holds it, read without changing it.
QString umaskNow() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Umask:\\s*(\\d+)"))
                                          .match(QString::fromLatin1(status.readAll()));
    return m.captured(1);
}

// libpulse sets the umask to 077 for a moment while it makes sure the folder
// of its cookie is private; connections set up at once used to find each
// other's 077 and leave it behind, and every file made after that (saved
// movies, screenshots) was private. However many connect at once, the umask
// stays the user's.
TEST(SoundSmoke, ConnectionsSetUpAtOnceLeaveTheUmaskAsItWas) {
    if (!onTestDesktop()) {
        GTEST_SKIP() << "needs the test desktop";
    }
    // A home without a cookie, so that every connection makes sure of its
    // folder.
    QTemporaryDir home;
    const QByteArray realHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    const mode_t before = ::umask(022);
    const QString user = umaskNow();
    ASSERT_EQ(user, QStringLiteral("0022"));
    for (int round = 0; round < 20; ++round) {
        std::vector<std::thread> connecting;
        for (int i = 0; i < 6; ++i) {
            connecting.emplace_back([] { quillet::pulse::PulseConnection connection; });
        }
        for (std::thread& t : connecting) {
            t.join();
        }
        ASSERT_EQ(umaskNow().toStdString(), user.toStdString()) << "after round " << round;
    }
    ::umask(before);
    qputenv("HOME", realHome);
}

} // namespace
