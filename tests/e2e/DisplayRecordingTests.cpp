// A display recording from Record to a named movie, on the real desktop:
// X11 capture, PulseAudio, the FFmpeg writer and the file dialog, driven from
// the keyboard and the mouse as a user would.

#include "DesktopDriver.h"
#include "app/Recorder.h"
#include "base/HostClock.h"
#include "platform/linux/PlatformLoader.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <gtest/gtest.h>

namespace quillet::e2e {
namespace {

constexpr double frame = 1.0 / 30;

class DisplayRecording : public ::testing::Test {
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
        for (const QString& point : mounted) {
            run("umount", {point});
        }
    }

    QString movies() const {
        return QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    }

    // Record pressed; the picker answered by a click on the screen.
    void startRecording() {
        recorder->startTask();
        ASSERT_TRUE(waitUntil([&] { return recorder->pickerPending(); }, 5000));
        // The overlay takes a moment to grab the pointer; a click before that
        // lands on the desktop and is simply repeated.
        for (int attempt = 0; attempt < 20 && recorder->pickerPending(); ++attempt) {
            clickAt(screen.center());
            waitUntil([&] { return !recorder->pickerPending(); }, 500);
        }
        ASSERT_FALSE(recorder->pickerPending());
        ASSERT_TRUE(waitUntil([&] { return recorder->recording() || !recorder->busy(); }, 10000));
        ASSERT_TRUE(recorder->recording()) << recorder->error().toStdString();
        ASSERT_TRUE(waitUntil([&] { return recorder->captureStarted(); }, 5000));
    }

    // Stop pressed; the dialog answered with a name (or a path) typed in.
    void stopAndSaveAs(const QString& name) {
        recorder->stopTask();
        ASSERT_TRUE(answerSaveDialog(name))
            << "no save dialog; error: " << recorder->error().toStdString();
        ASSERT_TRUE(waitUntil([&] { return !recorder->busy(); }, 30000));
    }

    bool mountTmpfs(const QString& point, const QString& size) {
        QDir().mkpath(point);
        if (run("mount", {"-t", "tmpfs", "-o", "size=" + size, "tmpfs", point}).exitCode != 0) {
            return false;
        }
        mounted.prepend(point);
        return true;
    }

    std::unique_ptr<DesktopPlatform> platform;
    std::unique_ptr<Recorder> recorder;
    QRect screen;
    QStringList mounted;
};

TEST_F(DisplayRecording, SavesAMovieThatDecodesAtTheDisplaysSize) {
    ColourWindow window(QRect(200, 200, 400, 300), Qt::black);
    ASSERT_TRUE(window.showAndWait());
    TonePlayer tone;
    ASSERT_TRUE(tone.ok());
    ASSERT_TRUE(waitUntil([&] { return tone.steady(); }, 10000));

    startRecording();
    const QString folder = *recorder->directory();
    tone.playAt(HostClock::now() + 0.5, 3.0);
    // Five seconds of a changing screen.
    for (int i = 0; i < 50; ++i) {
        window.paintNow(i % 2 ? Qt::white : Qt::black);
        spin(100);
    }
    stopAndSaveAs("display-recording");

    const QString saved = movies() + "/display-recording.mp4";
    EXPECT_TRUE(recorder->error().isNull()) << recorder->error().toStdString();
    EXPECT_EQ(recorder->lastSaved(), saved);
    EXPECT_FALSE(QFileInfo::exists(folder)) << "the working folder should be gone";

    const QJsonObject probed = probe(saved);
    const QJsonObject video = firstStream(probed, "video");
    const QJsonObject audio = firstStream(probed, "audio");
    const qreal scale = QGuiApplication::primaryScreen()->devicePixelRatio();
    const int width = int(screen.width() * scale) / 2 * 2;
    const int height = int(screen.height() * scale) / 2 * 2;
    EXPECT_EQ(video["codec_name"].toString(), "h264");
    EXPECT_EQ(video["width"].toInt(), width);
    EXPECT_EQ(video["height"].toInt(), height);
    EXPECT_EQ(audio["codec_name"].toString(), "aac");
    EXPECT_EQ(audio["sample_rate"].toString(), "48000");
    EXPECT_EQ(audio["channels"].toInt(), 2);

    const double expected =
        *recorder->recordingStopHostTime() - recorder->annotationClock()->hostStart;
    const double duration = video["duration"].toString().toDouble();
    RecordProperty("expected_seconds", QString::number(expected, 'f', 4).toStdString());
    RecordProperty("video_seconds", QString::number(duration, 'f', 4).toStdString());
    EXPECT_NEAR(duration, expected, frame + 1e-3);

    // The picture and the sound made it in.
    const std::vector<FrameLevel> levels = frameLevels(saved, QRect(250, 250, 300, 200));
    ASSERT_FALSE(levels.empty());
    const auto [dark, bright] = std::minmax_element(
        levels.begin(), levels.end(), [](auto& a, auto& b) { return a.luma < b.luma; });
    EXPECT_LT(dark->luma, 40);
    EXPECT_GT(bright->luma, 215);
    const DecodedAudio sound = decodeAudio(saved);
    const float peak = sound.samples.empty()
                           ? 0.0f
                           : *std::max_element(sound.samples.begin(), sound.samples.end());
    EXPECT_GT(peak, 0.3f);

    // A frame to look at.
    run("ffmpeg", {"-v", "error", "-y", "-ss", "2", "-i", saved, "-frames:v", "1",
                   QDir::tempPath() + "/quillet-e2e-frame.png"});
}

// A window turns white at the very host-clock instant a tone is heard; in the
// movie the first white frame and the tone's onset are under a frame apart.
TEST_F(DisplayRecording, PictureAndSoundStayInStep) {
    ColourWindow window(QRect(200, 200, 400, 300), Qt::black);
    ASSERT_TRUE(window.showAndWait());
    TonePlayer tone;
    ASSERT_TRUE(tone.ok());
    ASSERT_TRUE(waitUntil([&] { return tone.steady(); }, 10000));

    std::vector<double> offsets;
    for (int round = 0; round < 5; ++round) {
        window.paintNow(Qt::black);
        // A save turns system audio off again; switched on as the user would.
        recorder->setSystemAudio(true);
        startRecording();
        spin(1500);
        const double at = HostClock::now() + 0.3;
        tone.playAt(at, 0.5);
        waitUntil([&] { return HostClock::now() >= at; }, 2000);
        window.paintNow(Qt::white);
        spin(1500);
        const QString name = QStringLiteral("in-step-%1").arg(round);
        stopAndSaveAs(name);
        ASSERT_TRUE(recorder->error().isNull()) << recorder->error().toStdString();
        const QString saved = movies() + "/" + name + ".mp4";

        const std::vector<FrameLevel> levels = frameLevels(saved, QRect(250, 250, 300, 200));
        const auto white =
            std::find_if(levels.begin(), levels.end(), [](auto& l) { return l.luma > 128; });
        ASSERT_NE(white, levels.end());
        const DecodedAudio sound = decodeAudio(saved);
        const auto onset = std::find_if(sound.samples.begin(), sound.samples.end(),
                                        [](float v) { return std::abs(v) > 0.05f; });
        ASSERT_NE(onset, sound.samples.end())
            << "round " << round << ": " << sound.samples.size() << " audio samples, "
            << QJsonDocument(probe(saved)["streams"].toArray())
                   .toJson(QJsonDocument::Compact)
                   .toStdString();
        const double heard = sound.start + double(onset - sound.samples.begin()) / 48000;
        offsets.push_back(white->time - heard);
        window.paintNow(Qt::black);
    }
    QStringList text;
    for (double o : offsets) {
        text << QString::number(o * 1000, 'f', 1);
    }
    const double largest =
        std::abs(*std::max_element(offsets.begin(), offsets.end(),
                                   [](double a, double b) { return std::abs(a) < std::abs(b); }));
    RecordProperty("offsets_ms", text.join(' ').toStdString());
    RecordProperty("largest_offset_ms", QString::number(largest * 1000, 'f', 1).toStdString());
    std::printf("first white frame minus tone onset, ms: %s (largest %.1f)\n",
                qPrintable(text.join(' ')), largest * 1000);
    EXPECT_LT(largest, frame);
}

// The Movies folder fills up while recording: the recording stops itself
// within a second of the write that failed, with the writer's words and the
// folder, and the movie written up to then plays to its end.
TEST_F(DisplayRecording, AFullDiskStopsTheRecordingAndKeepsWhatWasWritten) {
    if (!mountTmpfs(movies(), "4m")) {
        GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    ColourWindow window(QRect(100, 100, 1280, 720), Qt::black);
    ASSERT_TRUE(window.showAndWait());

    startRecording();
    const QString folder = *recorder->directory();
    const QString screenMovie = folder + "/Screen.mp4";
    // Noise at 8 Mbit/s fills the 4 MiB in a few seconds; the file's size
    // stops changing at the write that found no room.
    qint64 size = -1;
    double changedAt = HostClock::now();
    const double giveUpAt = changedAt + 20;
    while (recorder->recording() && HostClock::now() < giveUpAt) {
        window.paintNoise();
        spin(20);
        if (const qint64 now = QFileInfo(screenMovie).size(); now != size) {
            size = now;
            changedAt = HostClock::now();
        }
    }
    const double stoppedAt = HostClock::now();
    ASSERT_FALSE(recorder->recording())
        << "still recording " << stoppedAt - changedAt << " s after the file stopped changing";
    RecordProperty("stopped_after_s", QString::number(stoppedAt - changedAt, 'f', 3).toStdString());
    EXPECT_LT(stoppedAt - changedAt, 1.0);
    ASSERT_TRUE(waitUntil([&] { return !recorder->busy(); }, 30000));
    const QString suffix = " Original files are kept in " + folder + ".";
    EXPECT_TRUE(recorder->error().startsWith("Could not write to the recording file: "))
        << recorder->error().toStdString();
    EXPECT_TRUE(recorder->error().endsWith(suffix)) << recorder->error().toStdString();
    EXPECT_EQ(recorder->lastSaved(), folder);
    std::printf("full disk: %s (stopped %.3f s after the last write)\n",
                qPrintable(recorder->error()), stoppedAt - changedAt);

    // What was written decodes without a single error, frame after frame.
    const ProcessResult decoded =
        run("ffmpeg", {"-v", "error", "-i", screenMovie, "-f", "null", "-"}, 60000);
    EXPECT_EQ(decoded.exitCode, 0);
    EXPECT_TRUE(decoded.err.isEmpty()) << decoded.err.toStdString();
    const std::vector<FrameLevel> levels = frameLevels(screenMovie, QRect(200, 200, 100, 100));
    EXPECT_GE(levels.size(), 15u) << "the movie up to the failure";

    // Room again, and the next recording goes through.
    window.hide();
    run("umount", {movies()});
    mounted.removeAll(movies());
    startRecording();
    spin(1000);
    stopAndSaveAs("after-full-disk");
    EXPECT_TRUE(recorder->error().isNull()) << recorder->error().toStdString();
    EXPECT_TRUE(QFileInfo(movies() + "/after-full-disk.mp4").size() > 0);
}

// The place chosen in the dialog has no room for the movie: the copy's words,
// the working folder kept whole, and nothing half written at the target.
TEST_F(DisplayRecording, AFullTargetKeepsTheRecording) {
    const QString tiny = QDir::homePath() + "/Tiny";
    if (!mountTmpfs(tiny, "64k")) {
        GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    ColourWindow window(QRect(100, 100, 1280, 720), Qt::black);
    ASSERT_TRUE(window.showAndWait());

    startRecording();
    const QString folder = *recorder->directory();
    for (int i = 0; i < 60; ++i) {
        window.paintNoise();
        spin(33);
    }
    stopAndSaveAs(tiny + "/full.mp4");
    const QString screenMovie = folder + "/Screen.mp4";
    EXPECT_TRUE(recorder->error().startsWith("Could not save the recording to"))
        << recorder->error().toStdString();
    EXPECT_TRUE(recorder->error().endsWith(" Original files are kept in " + folder + "."))
        << recorder->error().toStdString();
    EXPECT_EQ(recorder->lastSaved(), folder);
    EXPECT_GT(QFileInfo(screenMovie).size(), 64 * 1024);
    EXPECT_FALSE(QFileInfo::exists(tiny + "/full.mp4"));
    EXPECT_TRUE(QDir(tiny).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // What was kept is a whole movie.
    EXPECT_EQ(firstStream(probe(screenMovie), "video")["codec_name"].toString(), "h264");
}

// A sound server of the test's own, with one null sink, so that stopping it
// ends nothing but the recording that uses it.
class PrivateSoundServer {
public:
    PrivateSoundServer() {
        m_socket = m_dir.filePath("native");
        QFile config(m_dir.filePath("server.pa"));
        if (!config.open(QIODevice::WriteOnly)) {
            return;
        }
        config.write("load-module module-native-protocol-unix auth-anonymous=1 socket=" +
                     QFile::encodeName(m_socket) +
                     "\nload-module module-null-sink sink_name=private_sink rate=48000 "
                     "channels=2\nset-default-sink private_sink\n");
        config.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PULSE_RUNTIME_PATH", m_dir.filePath("runtime"));
        environment.insert("PULSE_STATE_PATH", m_dir.filePath("state"));
        // Off the session bus, where the desktop's own server has the name.
        environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
        m_server.setProcessEnvironment(environment);
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.start("pulseaudio",
                       {"-n", "-F", config.fileName(), "--daemonize=no", "--exit-idle-time=-1",
                        "--disallow-exit", "--realtime=no", "--high-priority=no",
                        "--log-target=stderr", "--log-level=error"});
        m_ok = m_server.waitForStarted() &&
               waitUntil(
                   [&] {
                       return run("pactl", {"-s", server(), "info"}).exitCode == 0;
                   },
                   10000);
    }
    ~PrivateSoundServer() {
        m_server.kill();
        m_server.waitForFinished();
    }
    bool ok() const { return m_ok; }
    QString server() const { return "unix:" + m_socket; }
    // Ends it at once, as a crash or a kill does.
    void kill() {
        ::kill(pid_t(m_server.processId()), SIGKILL);
        m_server.waitForFinished();
    }

private:
    QTemporaryDir m_dir;
    QString m_socket;
    QProcess m_server;
    bool m_ok = false;
};

// The sound server killed two seconds in: the recording ends there and is
// saved as if the user had stopped it, and the recorder says why.
TEST_F(DisplayRecording, TheSoundServerStoppingEndsTheRecordingWhichIsSavedWithTheReason) {
    PrivateSoundServer sound;
    ASSERT_TRUE(sound.ok()) << "no sound server of our own";
    const QByteArray shared = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", sound.server().toLocal8Bit());
    ColourWindow window(QRect(200, 200, 400, 300), Qt::black);
    ASSERT_TRUE(window.showAndWait());
    recorder->setSystemAudio(true);

    startRecording();
    for (int i = 0; i < 22; ++i) {
        window.paintNow(i % 2 ? Qt::white : Qt::black);
        spin(100);
    }
    sound.kill();
    qputenv("PULSE_SERVER", shared);
    ASSERT_TRUE(waitUntil([&] { return !recorder->recording(); }, 5000))
        << "the recording ends with the sound server";
    ASSERT_TRUE(answerSaveDialog("sound-server-stopped", 20000))
        << "no save dialog; error: " << recorder->error().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !recorder->busy(); }, 30000));

    const QString saved = movies() + "/sound-server-stopped.mp4";
    EXPECT_EQ(recorder->lastSaved(), saved);
    EXPECT_TRUE(
        QRegularExpression("The sound server stopped, so the recording ended at 00:0[23]\\.")
            .match(recorder->error())
            .hasMatch())
        << recorder->error().toStdString();
    const double duration = probe(saved)["format"].toObject()["duration"].toString().toDouble();
    EXPECT_GT(duration, 1.8);
    EXPECT_LT(duration, 4.0);
    std::printf("sound server killed: %s (movie %.2f s)\n", qPrintable(recorder->error()),
                duration);
}

// The working folder removed while recording: noticed at once, the recording
// stops, and no folder that is gone is named.
TEST_F(DisplayRecording, AWorkingFolderRemovedWhileRecordingStopsIt) {
    startRecording();
    const QString folder = *recorder->directory();
    spin(1000);
    const double removedAt = HostClock::now();
    QDir(folder).removeRecursively();
    ASSERT_TRUE(waitUntil([&] { return !recorder->recording(); }, 5000));
    const double noticedAfter = HostClock::now() - removedAt;
    ASSERT_TRUE(waitUntil([&] { return !recorder->busy(); }, 10000)) << "no dialog is shown";
    EXPECT_EQ(recorder->error(),
              "The recording's folder was removed, so the recording could not be kept.");
    EXPECT_EQ(recorder->lastSaved(), QString());
    EXPECT_FALSE(QFileInfo::exists(folder)) << "nothing makes it anew";
    std::printf("folder removed: noticed after %.3f s\n", noticedAfter);
}

} // namespace
} // namespace quillet::e2e
