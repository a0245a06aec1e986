// Recordings on the headless GNOME desktop, from Record to a named movie: the
// desktop's chooser answered through the accessibility bus, PipeWire
// capture, PulseAudio, the FFmpeg writer and the save dialog, typed into
// through mutter's remote-desktop interface.

#include "GnomeDriver.h"
#include "base/HostClock.h"
#include "e2e/DesktopDriver.h"
#include "input/InputDocument.h"
#include "input/ZoomPlanner.h"
#include "platform/linux/PlatformLoader.h"
#include "recorder/CaptureInput.h"
#include "recorder/Recorder.h"
#include "support/CurrentRecording.h"
#include "ui/RecordingNotch.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineF>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <algorithm>
#include <gtest/gtest.h>

namespace quillet::e2e {
namespace {

// A full-screen window, red on its left half and blue on its right, a
// little brighter or darker on each repaint so that the desktop sends frames.
class SplitWindow : public QRasterWindow {
public:
    void flip() {
        m_bright = !m_bright;
        update();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const int level = m_bright ? 230 : 210;
        painter.fillRect(QRect(0, 0, width() / 2, height()), QColor(level, 30, 30));
        painter.fillRect(QRect(width() / 2, 0, width() - width() / 2, height()),
                         QColor(30, 30, level));
    }

private:
    bool m_bright = false;
};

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
        ASSERT_TRUE(waitUntil([&] { return recordingOf(*recorder).captureStarted; }, 10000));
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

// An area through the desktop's chooser: the monitor shared, then a
// rectangle dragged over a still of it. The movie is that rectangle and
// nothing else; the next area recording offers the same rectangle again, and
// Enter takes it. Wayland lets no client place its windows: GNOME puts the
// indicator at the top left of the work area, whatever place it is given.
TEST_F(WaylandRecording, AnAreaRecordingIsThatRectangleOfTheMonitor) {
    SplitWindow window;
    window.showFullScreen();
    ASSERT_TRUE(waitUntil([&] { return window.isExposed(); }, 10000));
    spin(300);
    recorder->setIndicatorFactory(RecordingNotch::factory(platform->shell()));
    recorder->setSystemAudio(false);
    // The rectangle straddles the window's halves, below the top edge.
    const QRect area(660, 40, 600, 400);
    const QString x1 = QString::number(area.left());
    const QString y1 = QString::number(area.top());
    const QString x2 = QString::number(area.left() + area.width());
    const QString y2 = QString::number(area.top() + area.height());
    for (const bool again : {false, true}) {
        SCOPED_TRACE(again ? "offered again" : "dragged");
        // A saved recording sets the source back.
        recorder->setCaptureArea(true);
        AreaSelectionAnswer answer(
            {again ? QStringList{"key", "Return"} : QStringList{"drag", x1, y1, x2, y2}});
        startRecording();
        ASSERT_TRUE(answer.answered());
        EXPECT_EQ(recordingOf(*recorder).captureRect, QRectF(area));
        // Record hid this process's focused window (here the fixture); a busy
        // machine maps it again only after a while.
        window.showFullScreen();
        ASSERT_TRUE(waitUntil([&] { return window.isExposed(); }, 10000));
        spin(300);
        for (int i = 0; i < 20; ++i) {
            window.flip();
            spin(100);
        }
        const QString name = again ? "wayland-area-again" : "wayland-area";
        stopAndSaveAs(name);
        ASSERT_TRUE(recorder->error().isNull()) << recorder->error().toStdString();
        const QString saved = movies() + "/" + name + ".mp4";
        ASSERT_TRUE(QFileInfo::exists(saved));
        const QJsonObject video = firstStream(probe(saved), "video");
        EXPECT_EQ(video["width"].toInt(), 600);
        EXPECT_EQ(video["height"].toInt(), 400);
        // The middle of the screen is 300 pixels into the area: red left of
        // it, blue right of it; nothing else anywhere in the last frame (the
        // pointer aside), so no indicator either.
        const QImage last = lastFrame(saved);
        ASSERT_FALSE(last.isNull());
        const QColor left = last.pixelColor(150, 200);
        const QColor right = last.pixelColor(450, 200);
        EXPECT_GT(left.red(), 180) << left.name().toStdString();
        EXPECT_LT(left.blue(), 80) << left.name().toStdString();
        EXPECT_GT(right.blue(), 180) << right.name().toStdString();
        EXPECT_LT(right.red(), 80) << right.name().toStdString();
        int unlike = 0;
        for (int y = 0; y < last.height(); ++y) {
            for (int x = 0; x < last.width(); ++x) {
                const QColor c = last.pixelColor(x, y);
                unlike += std::max(c.red(), c.blue()) < 150 || c.green() > 90;
            }
        }
        RecordProperty(again ? "unlike_pixels_again" : "unlike_pixels", unlike);
        EXPECT_LT(unlike, 1200) << "the indicator is in the area's movie";
        if (again) {
            // The fixture stayed on screen this time: the first picture is
            // it, without the selection's frame and handles.
            const QImage first = frameAt(saved, 0);
            ASSERT_FALSE(first.isNull());
            int white = 0;
            for (int y = 0; y < first.height(); ++y) {
                for (int x = 0; x < first.width(); ++x) {
                    const QColor c = first.pixelColor(x, y);
                    white += std::min({c.red(), c.green(), c.blue()}) > 200;
                }
            }
            EXPECT_LT(white, 40) << "the selection is in the movie's first picture";
        }
        if (::testing::Test::HasFailure()) {
            last.save(QDir::tempPath() + "/quillet-" + name + ".png");
        }
    }
}

TEST_F(WaylandRecording, CancellingTheDesktopsChooserCancelsThePicker) {
    ChooserAnswer chooser("cancel");
    recorder->startTask();
    ASSERT_TRUE(chooser.wait()) << chooser.output().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !recorder->busy(); }, 20000));
    EXPECT_FALSE(recorder->recording());
    EXPECT_TRUE(recorder->error().isNull()) << recorder->error().toStdString();
    EXPECT_EQ(recorder->status(), u"Choose a screen or window in the picker…");
}

// The recorded window closes: the desktop ends the sharing, and what was
// recorded is finished and offered for saving, with the reason.
TEST_F(WaylandRecording, AWindowThatClosesEndsTheRecordingAndKeepsWhatWasRecorded) {
    auto window =
        std::make_unique<FlatWindow>(Qt::black, QStringLiteral("Quillet window to close"));
    window->resize(480, 300);
    ASSERT_TRUE(window->showAndWait(false));
    FlatWindow other(Qt::darkGray, QStringLiteral("Some other window"));
    other.resize(300, 200);
    ASSERT_TRUE(other.showAndWait(false));
    recorder->setCaptureDisplay(false);
    startRecording(QStringLiteral("Quillet window to close"));
    for (int i = 0; i < 15; ++i) {
        window->paintNow(i % 2 ? Qt::white : Qt::black);
        spin(100);
    }
    window.reset();
    ASSERT_TRUE(answerSaveDialogOnGnome("wayland-closed", 20000))
        << "no save dialog; error: " << recorder->error().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !recorder->busy(); }, 60000));
    const QString saved = movies() + "/wayland-closed.mp4";
    ASSERT_TRUE(QFileInfo::exists(saved)) << recorder->error().toStdString();
    const QJsonObject video = firstStream(probe(saved), "video");
    EXPECT_GT(video["duration"].toString().toDouble(), 1.0);
    RecordProperty("error", recorder->error().toStdString());
}

// The cursor comes as metadata and is drawn in by us, so switching it off
// during the recording takes it out of the frames from then on.
TEST_F(WaylandRecording, TheCursorSwitchWorksLive) {
    FlatWindow window(Qt::white);
    ASSERT_TRUE(window.showAndWait(true));
    // Headless mutter shows a cursor only while some pointer exists: one is
    // held still in the middle of the screen for the whole recording.
    QProcess pointer;
    pointer.start(qEnvironmentVariable("QUILLET_DESKTOP_INPUT"), {"hold", "960", "540", "30"});
    ASSERT_TRUE(pointer.waitForStarted());
    spin(1000);
    ASSERT_TRUE(recorder->cursor());
    recorder->setSystemAudio(false);
    startRecording();
    ASSERT_TRUE(window.showAndWait(true));
    // A busy machine may make the held pointer only after the stream has
    // started, which then saw no cursor: moved, the stream tells it anew.
    ASSERT_TRUE(gnomeInput({"move", "950", "530"}));
    ASSERT_TRUE(gnomeInput({"move", "960", "540"}));
    spin(2000);
    recorder->toggleInputTask(CaptureInput::cursor);
    ASSERT_TRUE(waitUntil([&] { return !recorder->changingControls(); }, 10000));
    EXPECT_FALSE(recorder->cursor());
    // A change on screen after the switch, so that a new picture is taken.
    window.paintNow(QColor(250, 250, 250));
    spin(2000);
    stopAndSaveAs("wayland-cursor");
    pointer.kill();
    pointer.waitForFinished(2000);

    const QString saved = movies() + "/wayland-cursor.mp4";
    ASSERT_TRUE(QFileInfo::exists(saved)) << recorder->error().toStdString();
    // Just right of and below the hotspot: the arrow's dark body, or the
    // window's white; and a patch of the window away from the pointer.
    const std::vector<FrameLevel> arrow = frameLevels(saved, QRect(962, 546, 4, 8));
    const std::vector<FrameLevel> away = frameLevels(saved, QRect(1300, 700, 8, 8));
    ASSERT_EQ(arrow.size(), away.size());
    ASSERT_GT(arrow.size(), 4u);
    int drawn = 0;
    for (size_t i = 0; i < arrow.size(); ++i) {
        drawn += away[i].luma > 200 && arrow[i].luma < 160;
    }
    RecordProperty("frames_with_cursor", drawn);
    RecordProperty("last_arrow_luma", int(arrow.back().luma));
    EXPECT_GT(drawn, 0) << "the cursor should be drawn over the window at first";
    EXPECT_GT(away.back().luma, 200);
    EXPECT_GT(arrow.back().luma, 200) << "and gone after the switch";
    run("ffmpeg", {"-v", "error", "-y", "-ss", "1.5", "-i", saved, "-vf", "crop=200:200:860:440",
                   "-frames:v", "1", QDir::tempPath() + "/quillet-wayland-cursor.png"});
}

// Wayland tells no application of clicks and keys, but the stream's cursor
// says where the pointer is: where it rests is kept for the zoom, in the
// movie's pixels.
TEST_F(WaylandRecording, WhereThePointerRestsIsKeptForTheZoom) {
    FlatWindow window(Qt::white);
    ASSERT_TRUE(window.showAndWait(true));
    QProcess pointer;
    pointer.start(qEnvironmentVariable("QUILLET_DESKTOP_INPUT"), {"hold", "400", "300", "30"});
    ASSERT_TRUE(pointer.waitForStarted());
    spin(1000);
    recorder->setDesktopShell(&platform->shell());
    recorder->setSystemAudio(false);
    startRecording();
    ASSERT_TRUE(window.showAndWait(true));
    spin(1500);
    ASSERT_TRUE(gnomeInput({"hold", "1500", "800", "1.5"}));
    spin(500);
    const QString folder = recordingOf(*recorder).directory.value_or(QString());
    const InputTimeline kept = InputDocument::read(folder + "/Input.json");
    stopAndSaveAs("wayland-pointer");
    pointer.kill();
    pointer.waitForFinished(2000);

    EXPECT_FALSE(kept.clicksAndKeys);
    const double scale = QGuiApplication::primaryScreen()->devicePixelRatio();
    const auto restedAt = [&](QPointF point) {
        return std::any_of(kept.pointer.begin(), kept.pointer.end(), [&](const InputPointer& p) {
            return QLineF(p.position, point * scale).length() < 4;
        });
    };
    EXPECT_TRUE(restedAt(QPointF(400, 300))) << kept.pointer.size();
    EXPECT_TRUE(restedAt(QPointF(1500, 800))) << kept.pointer.size();
    const ZoomPath zoom = ZoomPlanner::plan(kept, kept.frame);
    EXPECT_FALSE(zoom.moves.empty()) << "the zoom follows the rests";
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
