// The camera in real recordings, with the synthetic camera through the same
// demux and decode path as a V4L2 device: a display recording carries the
// bubble in its picture; a window recording keeps one clip per stretch the
// camera was on, each decodable and timed by the switches.
#include "DesktopDriver.h"
#include "base/HostClock.h"
#include "camera/CameraPanel.h"
#include "camera/ClipReader.h"
#include "fixtures/TestWindow.h"
#include "platform/linux/PlatformLoader.h"
#include "platform/v4l2/SyntheticCamera.h"
#include "presentation/PresentationSession.h"
#include "recorder/CameraController.h"
#include "recorder/Recorder.h"
#include "support/CurrentRecording.h"

#include <QDir>
#include <QJsonArray>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace quillet::e2e {
namespace {

// One picture of the 30 a second camera, the unit for the timing tolerances below.
constexpr double frame = 1.0 / 30;

class CameraRecording : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping leaves the platform and recorder null, which the resets in TearDown accept.
        if (qEnvironmentVariableIsEmpty("QUILLET_DESKTOP")) {
            GTEST_SKIP() << "needs the headless desktop (scripts/desktop run)";
        }
        qputenv(v4l2::syntheticCameraVariable, "1280x720@30");
        platform = loadPlatform();
        recorder = std::make_unique<Recorder>(platform->capture());
        recorder->setDesktopShell(&platform->shell());
        recorder->setSystemAudio(false);
        // The files are looked at in the working folder, so nothing is saved.
        recorder->setSaveLocationPrompt(
            [](SaveLocationRequest) -> Task<std::optional<QString>> { co_return std::nullopt; });
    }
    void TearDown() override {
        // The recorder was built on the platform's capture and shell, so it has to go first.
        recorder.reset();
        platform.reset();
        qunsetenv(v4l2::syntheticCameraVariable);
    }

    void turnCameraOn() {
        ASSERT_FALSE(platform->capture().cameras().empty()) << "no synthetic camera offered";
        recorder->setCamera(true);
        recorder->updatePreviewTask();
        ASSERT_TRUE(
            waitUntil([&] { return recorder->cameraController().panel() != nullptr; }, 5000))
            << recorder->error().toStdString();
        spin(500);
    }

    void record(QPoint pick) {
        recorder->startTask();
        ASSERT_TRUE(waitUntil([&] { return recorder->pickerPending(); }, 5000));
        for (int attempt = 0; attempt < 20 && recorder->pickerPending(); ++attempt) {
            clickAt(pick);
            waitUntil([&] { return !recorder->pickerPending(); }, 500);
        }
        ASSERT_TRUE(waitUntil([&] { return recorder->recording() || !recorder->busy(); }, 10000));
        ASSERT_TRUE(recorder->recording()) << recorder->error().toStdString();
        ASSERT_TRUE(waitUntil([&] { return recordingOf(*recorder).captureStarted; }, 5000));
    }

    void stopAndWait() {
        recorder->stopTask();
        ASSERT_TRUE(waitUntil([&] { return !recorder->busy(); }, 60000));
    }

    double mediaNow() const {
        return recordingOf(*recorder).annotationClock->mediaTime(HostClock::now());
    }

    std::unique_ptr<DesktopPlatform> platform;
    std::unique_ptr<Recorder> recorder;
};

TEST_F(CameraRecording, ADisplayRecordingShowsTheBubbleAndWritesNoClip) {
    turnCameraOn();
    const QRect bubble = recorder->cameraController().panel()->frame();
    record(QPoint(400, 400));
    const QString folder = *recordingOf(*recorder).directory;
    spin(2000);
    EXPECT_FALSE(recordingOf(*recorder).recordedCamera);
    stopAndWait();

    EXPECT_TRUE(QDir(folder).entryList({"Camera-*.mov"}, QDir::Files).isEmpty());
    const QString movie = folder + "/Screen.mp4";
    ASSERT_TRUE(QFileInfo::exists(movie)) << recorder->error().toStdString();
    // The camera's picture inside the bubble; the desktop where its rounded
    // corner cuts the window away.
    const QColor inside = pixelAt(movie, 1.0, bubble.center());
    const QColor corner = pixelAt(movie, 1.0, bubble.topLeft() + QPoint(1, 1));
    const QColor beside = pixelAt(movie, 1.0, bubble.topLeft() - QPoint(20, 20));
    ASSERT_TRUE(inside.isValid() && corner.isValid() && beside.isValid());
    const auto distance = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
               std::abs(a.blue() - b.blue());
    };
    EXPECT_GT(distance(inside, beside), 60) << "no camera picture in the bubble";
    EXPECT_LT(distance(corner, beside), 30) << "the bubble's corner is not rounded";
    run("ffmpeg", {"-v", "error", "-y", "-ss", "1", "-i", movie, "-frames:v", "1",
                   QDir::tempPath() + "/quillet-e2e-bubble.png"});
}

TEST_F(CameraRecording, AWindowRecordingKeepsAClipForEachStretchTheCameraWasOn) {
    test::TestWindow window(QRect(200, 150, 800, 600), 0x336633, QStringLiteral("Clip window"));
    ASSERT_TRUE(window.waitViewable());
    recorder->setCaptureDisplay(false);
    turnCameraOn();
    record(window.frame().center());
    ASSERT_TRUE(recordingOf(*recorder).recordedCamera);
    spin(1500);

    const double off = mediaNow();
    recorder->toggleInputTask(CaptureInput::camera);
    ASSERT_TRUE(waitUntil([&] { return !recorder->changingControls(); }, 10000));
    EXPECT_FALSE(recorder->camera());
    spin(1000);
    const double on = mediaNow();
    recorder->toggleInputTask(CaptureInput::camera);
    ASSERT_TRUE(waitUntil([&] { return !recorder->changingControls(); }, 10000));
    ASSERT_TRUE(recorder->camera()) << recorder->error().toStdString();
    spin(1500);
    const double stop = mediaNow();
    stopAndWait();

    const std::vector<RecordedCameraClip> clips = recordingOf(*recorder).cameraClips;
    ASSERT_EQ(clips.size(), 2u) << recorder->error().toStdString();
    // Each clip starts at its first picture and ends at its switch. A camera
    // switched on mid-recording takes as long as the device does to deliver,
    // which a loaded machine stretches, so only its order is fixed.
    EXPECT_NEAR(clips[0].start, 0, 3 * frame);
    EXPECT_NEAR(clips[0].end, off, frame);
    EXPECT_GE(clips[1].start, on - frame);
    EXPECT_LT(clips[1].start, on + 0.5);
    EXPECT_NEAR(clips[1].end, stop, 2 * frame);
    for (const RecordedCameraClip& c : clips) {
        SCOPED_TRACE(c.url.toStdString());
        const test::Clip clip = test::readClip(c.url);
        ASSERT_GE(clip.frames.size(), 20u);
        EXPECT_NEAR(clip.duration, c.end - c.start, 2 * frame);
        for (size_t i = 1; i < clip.frames.size(); ++i) {
            EXPECT_EQ(clip.frames[i].counter, clip.frames[i - 1].counter + 1)
                << "a picture lost at " << clip.frames[i].time;
        }
    }
}

// The finished movie of a window recording: the camera in its bubble only
// while a clip ran, a pen mark drawn live, the sound tracks as recorded, and
// exactly the screen movie's length.
TEST_F(CameraRecording, AWindowRecordingIsCompositedWithItsCameraAndDrawings) {
    const QRect requested(200, 150, 800, 600);
    test::TestWindow window(requested, 0x336633, QStringLiteral("Composited window"));
    ASSERT_TRUE(window.waitViewable());
    const QRect frame = window.frame();
    TonePlayer tone;
    ASSERT_TRUE(tone.ok());
    ASSERT_TRUE(waitUntil([&] { return tone.steady(); }, 10000));
    recorder->setSystemAudio(true);
    recorder->setMicrophone(true);
    recorder->setPresentation(true);
    recorder->presenter().setDesktopShell(&platform->shell());
    recorder->setCaptureDisplay(false);

    // What the finish knows just before it saves.
    double screenLength = 0;
    std::vector<CameraPlacement> placements;
    std::vector<RecordedCameraClip> clips;
    const QString saved =
        QStandardPaths::writableLocation(QStandardPaths::MoviesLocation) + "/composited.mp4";
    recorder->setSaveLocationPrompt([&](SaveLocationRequest) -> Task<std::optional<QString>> {
        screenLength =
            firstStream(probe(*recordingOf(*recorder).directory + "/Screen.mp4"), "video").isEmpty()
                ? 0
                : probe(*recordingOf(*recorder).directory + "/Screen.mp4")["format"]
                      .toObject()["duration"]
                      .toString()
                      .toDouble();
        placements = recordingOf(*recorder).placements;
        clips = recordingOf(*recorder).cameraClips;
        co_return saved;
    });

    turnCameraOn();
    record(frame.center());
    tone.playAt(HostClock::now() + 0.2, 4.0);
    spin(1200);
    const double off = mediaNow();
    recorder->toggleInputTask(CaptureInput::camera);
    ASSERT_TRUE(waitUntil([&] { return !recorder->changingControls(); }, 10000));
    // A pen stroke across the window while the camera is off.
    recorder->presenter().select(PresentationTool::pen);
    spin(300);
    const QPoint from = frame.topLeft() + QPoint(100, 300);
    const QPoint to = frame.topLeft() + QPoint(500, 300);
    run("xdotool", {"mousemove", QString::number(from.x()), QString::number(from.y())});
    const double drawn = mediaNow();
    run("xdotool", {"mousedown", "1"});
    for (int step = 1; step <= 10; ++step) {
        const QPoint p = from + (to - from) * step / 10;
        run("xdotool", {"mousemove", QString::number(p.x()), QString::number(p.y())});
        spin(30);
    }
    run("xdotool", {"mouseup", "1"});
    recorder->presenter().select(PresentationTool::interact);
    spin(800);
    const double on = mediaNow();
    recorder->toggleInputTask(CaptureInput::camera);
    ASSERT_TRUE(waitUntil([&] { return !recorder->changingControls(); }, 10000));
    spin(1500);
    recorder->stopTask();
    ASSERT_TRUE(waitUntil([&] { return !recorder->busy(); }, 120000));
    ASSERT_EQ(recorder->lastSaved(), saved) << recorder->error().toStdString();
    ASSERT_EQ(clips.size(), 2u);

    const QJsonObject probed = probe(saved);
    const QJsonObject video = firstStream(probed, "video");
    EXPECT_EQ(video["width"].toInt(), frame.width() / 2 * 2);
    EXPECT_EQ(video["height"].toInt(), frame.height() / 2 * 2);
    EXPECT_NEAR(probed["format"].toObject()["duration"].toString().toDouble(), screenLength,
                1.0 / 30);
    int audioTracks = 0;
    for (const QJsonValue& v : probed["streams"].toArray()) {
        const QJsonObject stream = v.toObject();
        if (stream["codec_type"].toString() == "audio") {
            ++audioTracks;
            EXPECT_NEAR(stream["start_time"].toString().toDouble(), 0, 0.05);
        }
    }
    EXPECT_GE(audioTracks, 2);

    // The bubble where its placement puts it, only while a clip runs.
    const auto bubbleCentre = [&](double t) {
        QRectF r(0.73, 0.73, 0.24, 0.24);
        for (const CameraPlacement& p : placements) {
            if (p.time <= t) {
                r = p.rect;
            }
        }
        return QPoint(int(r.center().x() * video["width"].toInt()),
                      int(r.center().y() * video["height"].toInt()));
    };
    const auto distance = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
               std::abs(a.blue() - b.blue());
    };
    const QColor green(0x33, 0x66, 0x33);
    const double inFirst = (clips[0].start + clips[0].end) / 2;
    const double inGap = (off + on) / 2;
    const double inSecond = (clips[1].start + clips[1].end) / 2;
    EXPECT_GT(distance(pixelAt(saved, inFirst, bubbleCentre(inFirst)), green), 60);
    EXPECT_LT(distance(pixelAt(saved, inGap, bubbleCentre(inGap)), green), 30);
    EXPECT_GT(distance(pixelAt(saved, inSecond, bubbleCentre(inSecond)), green), 60);

    // The pen's red along the stroke from its time on, none before.
    const QPoint middle = (from + to) / 2 - frame.topLeft();
    const QColor before = pixelAt(saved, std::max(0.0, drawn - 0.3), middle);
    const QColor after = pixelAt(saved, on - 0.1, middle);
    EXPECT_LT(distance(before, green), 30);
    // A thin line's red comes out paler through 4:2:0 colour.
    EXPECT_GT(after.red() - after.green(), 80) << after.name().toStdString();
    run("ffmpeg", {"-v", "error", "-y", "-ss", QString::number(inSecond), "-i", saved, "-frames:v",
                   "1", QDir::tempPath() + "/quillet-e2e-composited.png"});
}

// A window recording with the camera, paused and resumed: the clip ends at
// the pause and the next begins at the resume, so the composite shows the
// bubble on both sides of the cut, is as long as the screen movie, and the
// pause is in neither.
TEST_F(CameraRecording, APausedWindowRecordingWithTheCameraLinesUp) {
    test::TestWindow window(QRect(200, 150, 800, 600), 0x336633, QStringLiteral("Paused window"));
    ASSERT_TRUE(window.waitViewable());
    const QRect windowFrame = window.frame();
    recorder->setCaptureDisplay(false);
    double screenLength = 0;
    std::vector<CameraPlacement> placements;
    std::vector<RecordedCameraClip> clips;
    std::vector<Recording::Pause> pauses;
    std::vector<double> clipLengths;
    const QString saved =
        QStandardPaths::writableLocation(QStandardPaths::MoviesLocation) + "/paused-camera.mp4";
    recorder->setSaveLocationPrompt([&](SaveLocationRequest) -> Task<std::optional<QString>> {
        const Recording& recording = recordingOf(*recorder);
        screenLength = probe(*recording.directory + "/Screen.mp4")["format"]
                           .toObject()["duration"]
                           .toString()
                           .toDouble();
        placements = recording.placements;
        clips = recording.cameraClips;
        pauses = recording.pauses;
        // Read while the working folder is there.
        for (const RecordedCameraClip& c : clips) {
            clipLengths.push_back(test::readClip(c.url).duration);
        }
        co_return saved;
    });

    turnCameraOn();
    record(windowFrame.center());
    const double began = HostClock::now();
    spin(1500);
    const double pausedAt = mediaNow();
    recorder->pauseTask();
    ASSERT_TRUE(
        waitUntil([&] { return recorder->paused() && !recorder->changingControls(); }, 5000))
        << recorder->error().toStdString();
    spin(1500);
    recorder->resumeTask();
    ASSERT_TRUE(
        waitUntil([&] { return !recorder->paused() && !recorder->changingControls(); }, 10000));
    ASSERT_TRUE(recorder->camera()) << recorder->error().toStdString();
    spin(1500);
    const double wall = HostClock::now() - began;
    recorder->stopTask();
    ASSERT_TRUE(waitUntil([&] { return !recorder->busy(); }, 120000));
    ASSERT_EQ(recorder->lastSaved(), saved) << recorder->error().toStdString();

    ASSERT_EQ(pauses.size(), 1u);
    ASSERT_EQ(clips.size(), 2u) << recorder->error().toStdString();
    EXPECT_NEAR(clips[0].end, pausedAt, 2 * frame);
    // The session ran on through the pause: the next clip's first picture
    // comes soon after the resume, on the clock that leaves the pause out.
    EXPECT_GE(clips[1].start, clips[0].end - 1e-6);
    EXPECT_LT(clips[1].start - clips[0].end, 0.3);
    EXPECT_NEAR(clips[1].end, screenLength, 3 * frame);
    ASSERT_EQ(clipLengths.size(), 2u);
    for (size_t i = 0; i < clips.size(); ++i) {
        EXPECT_NEAR(clipLengths[i], clips[i].end - clips[i].start, 3 * frame) << i;
    }

    const QJsonObject probed = probe(saved);
    const QJsonObject video = firstStream(probed, "video");
    const double length = probed["format"].toObject()["duration"].toString().toDouble();
    EXPECT_NEAR(length, screenLength, frame);
    EXPECT_LT(length, wall - 1.0) << "the pause is cut out";
    const auto bubbleCentre = [&](double t) {
        QRectF r(0.73, 0.73, 0.24, 0.24);
        for (const CameraPlacement& p : placements) {
            if (p.time <= t) {
                r = p.rect;
            }
        }
        return QPoint(int(r.center().x() * video["width"].toInt()),
                      int(r.center().y() * video["height"].toInt()));
    };
    const QColor green(0x33, 0x66, 0x33);
    const auto distance = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
               std::abs(a.blue() - b.blue());
    };
    // The camera on both sides of the cut.
    for (const double t : {clips[0].end - 0.3, clips[1].start + 0.3, clips[1].end - 0.3}) {
        EXPECT_GT(distance(pixelAt(saved, t, bubbleCentre(t)), green), 60) << "at " << t;
    }
}

} // namespace
} // namespace quillet::e2e
