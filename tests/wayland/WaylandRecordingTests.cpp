// Recordings on the headless GNOME desktop, from Record to a named movie: the
// desktop's chooser answered through the accessibility bus, PipeWire
// capture, PulseAudio, the FFmpeg writer and the save dialog, typed into
// through mutter's remote-desktop interface.

#include "GnomeDriver.h"
#include "app/Recorder.h"
#include "base/HostClock.h"
#include "e2e/DesktopDriver.h"
#include "platform/linux/PlatformLoader.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QWindow>
#include <algorithm>
#include <gtest/gtest.h>

namespace quillet::e2e {
namespace {

class WaylandRecording : public ::testing::Test {
protected:
    void SetUp() override {
        if (!inGnomeDesktop()) {
            GTEST_SKIP() << "needs the GNOME desktop (scripts/gnome-desktop run)";
        }
        platform = loadPlatform();
        ASSERT_EQ(platform->name(), u"wayland");
        recorder = std::make_unique<Recorder>(platform->capture());
    }
    void TearDown() override {
        recorder.reset();
        platform.reset();
    }

    QString movies() const {
        return QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    }

    // Record pressed; the chooser answered with the row that has `row`.
    void startRecording(const QString& row = QString()) {
        ChooserAnswer chooser("share", row);
        recorder->startTask();
        ASSERT_TRUE(chooser.wait()) << chooser.output().toStdString();
        ASSERT_TRUE(waitUntil([&] { return recorder->recording() || !recorder->busy(); }, 20000));
        ASSERT_TRUE(recorder->recording()) << recorder->error().toStdString();
        ASSERT_TRUE(waitUntil([&] { return recorder->captureStarted(); }, 10000));
        qInfo("recording from %.1f", HostClock::now());
    }

    void stopAndSaveAs(const QString& name) {
        qInfo("stopping at %.1f", HostClock::now());
        recorder->stopTask();
        ASSERT_TRUE(answerSaveDialogOnGnome(name))
            << "no save dialog; error: " << recorder->error().toStdString();
        ASSERT_TRUE(waitUntil([&] { return !recorder->busy(); }, 60000));
    }

    std::unique_ptr<DesktopPlatform> platform;
    std::unique_ptr<Recorder> recorder;
};

TEST_F(WaylandRecording, ADisplayRecordingDecodesAtTheScreensSizeWithItsPictureAndSound) {
    // A full-screen window that flips between black and white.
    FlatWindow window(Qt::black);
    ASSERT_TRUE(window.showAndWait(true));
    TonePlayer tone;
    ASSERT_TRUE(tone.ok());
    ASSERT_TRUE(waitUntil([&] { return tone.steady(); }, 10000));

    startRecording();
    // Record hides this process's focused window, meant to be the panel;
    // here it is the fixture, which belongs to "another application".
    ASSERT_TRUE(window.showAndWait(true));
    tone.playAt(HostClock::now() + 0.5, 2.0);
    for (int i = 0; i < 40; ++i) {
        window.paintNow(i % 2 ? Qt::white : Qt::black);
        spin(100);
    }
    window.hide();
    stopAndSaveAs("wayland-display");

    const QString saved = movies() + "/wayland-display.mp4";
    EXPECT_TRUE(recorder->error().isNull()) << recorder->error().toStdString();
    ASSERT_TRUE(QFileInfo::exists(saved));
    const QJsonObject probed = probe(saved);
    const QJsonObject video = firstStream(probed, "video");
    const QJsonObject audio = firstStream(probed, "audio");
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size() *
                         QGuiApplication::primaryScreen()->devicePixelRatio();
    EXPECT_EQ(video["width"].toInt(), screen.width() / 2 * 2);
    EXPECT_EQ(video["height"].toInt(), screen.height() / 2 * 2);
    EXPECT_EQ(audio["codec_name"].toString(), "aac");

    const std::vector<FrameLevel> levels = frameLevels(saved, QRect(800, 400, 300, 200));
    ASSERT_FALSE(levels.empty());
    const auto [dark, bright] = std::minmax_element(
        levels.begin(), levels.end(), [](auto& a, auto& b) { return a.luma < b.luma; });
    EXPECT_LT(dark->luma, 40);
    EXPECT_GT(bright->luma, 215);
    int flips = 0;
    for (size_t i = 1; i < levels.size(); ++i) {
        flips += (levels[i].luma > 128) != (levels[i - 1].luma > 128);
    }
    RecordProperty("frames", int(levels.size()));
    RecordProperty("flips", flips);
    EXPECT_GT(flips, 15) << "the movie should follow the window's changes";
    const DecodedAudio sound = decodeAudio(saved);
    const float peak = sound.samples.empty()
                           ? 0.0f
                           : *std::max_element(sound.samples.begin(), sound.samples.end());
    EXPECT_GT(peak, 0.3f);
    run("ffmpeg", {"-v", "error", "-y", "-ss", "1.5", "-i", saved, "-frames:v", "1",
                   QDir::tempPath() + "/quillet-wayland-display.png"});
}

TEST_F(WaylandRecording, AWindowRecordingDecodesAtTheWindowsSizeAndFollowsIt) {
    FlatWindow window(Qt::black, QStringLiteral("Quillet window to record"));
    window.resize(640, 400);
    ASSERT_TRUE(window.showAndWait(false));
    // Shown last, so it has the focus that Record takes away: the chooser
    // then offers the window to record among others.
    FlatWindow other(Qt::darkGray, QStringLiteral("Some other window"));
    other.resize(300, 200);
    ASSERT_TRUE(other.showAndWait(false));
    TonePlayer tone;
    ASSERT_TRUE(tone.ok());
    ASSERT_TRUE(waitUntil([&] { return tone.steady(); }, 10000));

    recorder->setCaptureDisplay(false);
    startRecording(QStringLiteral("Quillet window to record"));
    const QSize frame = window.frameGeometry().size() * window.devicePixelRatio();
    tone.playAt(HostClock::now() + 0.5, 2.0);
    for (int i = 0; i < 40; ++i) {
        window.paintNow(i % 2 ? Qt::white : Qt::black);
        spin(100);
    }
    stopAndSaveAs("wayland-window");

    const QString saved = movies() + "/wayland-window.mp4";
    EXPECT_TRUE(recorder->error().isNull()) << recorder->error().toStdString();
    ASSERT_TRUE(QFileInfo::exists(saved));
    const QJsonObject video = firstStream(probe(saved), "video");
    RecordProperty("window_frame",
                   QStringLiteral("%1x%2").arg(frame.width()).arg(frame.height()).toStdString());
    // The window with the decorations Qt draws itself on Wayland.
    EXPECT_NEAR(video["width"].toInt(), frame.width() / 2 * 2, 2);
    EXPECT_NEAR(video["height"].toInt(), frame.height() / 2 * 2, 2);

    const int w = video["width"].toInt();
    const int h = video["height"].toInt();
    const std::vector<FrameLevel> levels = frameLevels(saved, QRect(w / 4, h / 2, w / 2, h / 4));
    ASSERT_FALSE(levels.empty());
    int flips = 0;
    for (size_t i = 1; i < levels.size(); ++i) {
        flips += (levels[i].luma > 128) != (levels[i - 1].luma > 128);
    }
    RecordProperty("flips", flips);
    EXPECT_GT(flips, 15) << "the movie should follow the window's changes";
    const DecodedAudio sound = decodeAudio(saved);
    const float peak = sound.samples.empty()
                           ? 0.0f
                           : *std::max_element(sound.samples.begin(), sound.samples.end());
    EXPECT_GT(peak, 0.3f);
    run("ffmpeg", {"-v", "error", "-y", "-ss", "1.5", "-i", saved, "-frames:v", "1",
                   QDir::tempPath() + "/quillet-wayland-window.png"});
}

} // namespace
} // namespace quillet::e2e
