// The recorder's camera: choosing and opening it, the idle preview, the
// clips of a window recording and their media times, and the bubble's
// placements. The camera and its clip files are scripted.
#include "RecorderFixture.h"
#include "camera/CameraFrameSetting.h"
#include "camera/CameraPanel.h"
#include "capture/CameraError.h"
#include "recorder/CameraController.h"

#include <QGuiApplication>
#include <QScreen>

namespace quillet::test {
namespace {

// The fixture lists this camera first, and the tests expect it as the default when the chosen one
// is gone.
const CaptureDevice builtIn{QStringLiteral("usb-built-in"), QStringLiteral("Built-in camera")};
const CaptureDevice desk{QStringLiteral("usb-desk"), QStringLiteral("Desk camera")};
// Placements are fractions of this rectangle, so its origin and size enter the numbers of the last
// test.
const ContentFilter window = windowFilterFor(QRectF(100, 100, 1280, 800));

class RecorderCamera : public RecorderFixture {
protected:
    void SetUp() override {
        RecorderFixture::SetUp();
        platform.setCameras({builtIn, desk});
    }

    // The idle preview after switching the camera on, as the panel does.
    void previewOn() {
        // Only flips the switch; the camera opens in updatePreview, which is run to its end here.
        recorder->setCamera(true);
        runTask(recorder->updatePreview());
    }

    // A window recording with the camera on, its first frame written at
    // `firstFrame` (so media time 0 is then) and its first clip begun.
    void recordWindowWithCamera(double firstFrame) {
        recorder->setCaptureDisplay(false);
        recorder->setCamera(true);
        startWith(window);
        ASSERT_TRUE(recorder->recording()) << recorder->error().toStdString();
        platform.stream()->deliverFrame(firstFrame);
        platform.stream()->drain();
        ASSERT_TRUE(waitUntil([this] { return recordingOf(*recorder).captureStarted; }));
        ASSERT_NE(platform.clipOutput(), nullptr);
        platform.clipOutput()->reportBegan(firstFrame + 0.1);
        QCoreApplication::processEvents();
    }

    // The camera switched during the recording, as the panel does.
    void toggleCamera() { recorder->toggleInputTask(CaptureInput::camera); }
    // The switch runs as a task while events are processed. Returns false when it does not finish
    // in the time waitUntil allows, so callers assert on it.
    bool settled() {
        return waitUntil([this] { return !recorder->changingControls(); });
    }
};

TEST_F(RecorderCamera, ChoosesTheCameraAndSaysWhyWhenItCannot) {
    struct Case {
        const char* name;
        std::function<void(ScriptedCapturePlatform&, Recorder&)> script;
        QString openedID; // empty: none opened
        QString error;    // null: no error
        // A camera that cannot be had goes off again, with the error.
        bool cameraOn;
    } cases[] = {
        {"the chosen one", [](auto&, Recorder& r) { r.setCameraID(desk.uniqueID); }, desk.uniqueID,
         QString(), true},
        {"the default when the chosen one is gone",
         [](auto&, Recorder& r) { r.setCameraID(QStringLiteral("usb-gone")); }, builtIn.uniqueID,
         QString(), true},
        {"none connected",
         [](ScriptedCapturePlatform& p, Recorder&) { p.setCameras({}); },
         {},
         QStringLiteral("No camera is connected."),
         false},
        {"gone before it opened",
         [](ScriptedCapturePlatform& p, Recorder&) {
             p.cameraSessionError = cameraError(CameraErrorCode::notConnected);
         },
         {},
         QStringLiteral("No camera is connected."),
         false},
        {"busy elsewhere",
         [](ScriptedCapturePlatform& p, Recorder&) {
             p.cameraStartError = cameraError(CameraErrorCode::unavailable);
         },
         {},
         QStringLiteral("Camera is unavailable."),
         false},
        {"access refused",
         [](ScriptedCapturePlatform& p, Recorder&) { p.access[MediaType::video] = false; },
         {},
         QStringLiteral("Allow Camera access in your system settings."),
         false},
    };
    recorder.reset();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform.setCameras({builtIn, desk});
        platform.cameraSessionError.reset();
        platform.cameraStartError.reset();
        platform.access[MediaType::video] = true;
        Recorder r(platform);
        c.script(platform, r);

        r.setCamera(true);
        runTask(r.updatePreview());
        EXPECT_EQ(r.camera(), c.cameraOn);
        EXPECT_EQ(r.error(), c.error);
        if (c.openedID.isEmpty()) {
            EXPECT_FALSE(r.cameraController().hasSession());
            EXPECT_EQ(r.cameraController().panel(), nullptr);
        } else {
            ASSERT_TRUE(r.cameraController().hasSession());
            EXPECT_EQ(platform.cameraSession()->device().uniqueID, c.openedID);
            EXPECT_TRUE(platform.cameraSession()->isRunning());
            ASSERT_NE(r.cameraController().panel(), nullptr);
            EXPECT_TRUE(r.cameraController().panel()->isVisible());
        }
    }
}

TEST_F(RecorderCamera, AStalePreviewAnswerPreparesNothing) {
    platform.holdAccess = true;
    recorder->setCamera(true);
    recorder->updatePreviewTask();
    // Off and on again before the first answer: two questions are pending.
    recorder->setCamera(false);
    recorder->updatePreviewTask();
    recorder->setCamera(true);
    recorder->updatePreviewTask();
    platform.answerAccess(true);
    platform.answerAccess(true);
    ASSERT_TRUE(waitUntil([this] { return recorder->cameraController().hasSession(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(platform.cameraSessionsMade(), 1) << "only the newest request opens the camera";
    EXPECT_EQ(platform.liveCameraSessions(), 1);
}

TEST_F(RecorderCamera, ADisplayRecordingShowsTheBubbleAndRecordsNoClip) {
    previewOn();
    startWith(displayFilterFor(QRectF(0, 0, 1280, 720)));
    ASSERT_TRUE(recorder->recording());
    EXPECT_EQ(platform.cameraSessionsMade(), 1) << "the preview's session is kept";
    EXPECT_FALSE(recordingOf(*recorder).recordedCamera);
    EXPECT_EQ(platform.clipOutputsMade(), 0);
    EXPECT_NE(recorder->cameraController().panel(), nullptr);
    // Switched off and on: the bubble goes and comes back, still no clip.
    toggleCamera();
    ASSERT_TRUE(settled());
    EXPECT_FALSE(recorder->camera());
    EXPECT_EQ(recorder->cameraController().panel(), nullptr);
    toggleCamera();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(recorder->camera());
    EXPECT_NE(recorder->cameraController().panel(), nullptr);
    EXPECT_EQ(platform.clipOutputsMade(), 0);
}

TEST_F(RecorderCamera, EachOffOnSwitchOfAWindowRecordingMakesAClipWithItsTimes) {
    // The movie began a second ago; the camera's first picture came 0.1 s in.
    recordWindowWithCamera(HostClock::now() - 1.0);
    EXPECT_TRUE(recordingOf(*recorder).recordedCamera);
    ScriptedClipOutput* clip = platform.clipOutput();
    const QString firstPath = clip->path();
    EXPECT_TRUE(firstPath.startsWith(*recordingOf(*recorder).directory + "/Camera-"));
    EXPECT_TRUE(firstPath.endsWith(".mov"));

    // Off: the clip is asked to stop, and the switch waits for its file.
    toggleCamera();
    ASSERT_TRUE(waitUntil([&] { return clip->stopRequests() == 1; }));
    EXPECT_TRUE(recorder->changingControls());
    ASSERT_TRUE(recordingOf(*recorder).cameraClipEnd);
    clip->reportFinished();
    ASSERT_TRUE(settled());
    EXPECT_FALSE(recorder->camera());
    EXPECT_FALSE(recorder->cameraController().hasSession());

    // On again: a new session, a new file.
    toggleCamera();
    ASSERT_TRUE(settled());
    ASSERT_TRUE(recorder->camera());
    ScriptedClipOutput* second = platform.clipOutput();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->path(), firstPath);
    second->reportBegan(HostClock::now());

    platform.finishClipsWhenStopped = true;
    runTask(recorder->stop());
    const std::vector<RecordedCameraClip> clips = recordingOf(*recorder).cameraClips;
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[0].url, firstPath);
    EXPECT_NEAR(clips[0].start, 0.1, 1e-6) << "the first clip starts at its first picture";
    EXPECT_LE(clips[0].start, clips[0].end);
    EXPECT_LE(clips[0].end, clips[1].start);
    EXPECT_LE(clips[1].start, clips[1].end);
}

TEST_F(RecorderCamera, AFailedClipIsLeftOutAndLaterClipsAreKept) {
    recordWindowWithCamera(HostClock::now());
    toggleCamera();
    ASSERT_TRUE(waitUntil([&] { return platform.clipOutput()->stopRequests() == 1; }));
    platform.clipOutput()->reportFinished(
        Error(QStringLiteral("Camera"), 9, QStringLiteral("The clip file broke.")), false);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(recordingOf(*recorder).cameraError);
    EXPECT_EQ(recordingOf(*recorder).cameraError->description(), u"The clip file broke.");
    EXPECT_TRUE(recordingOf(*recorder).cameraClips.empty());

    toggleCamera();
    ASSERT_TRUE(settled());
    EXPECT_FALSE(recordingOf(*recorder).cameraError) << "a new clip starts without the old failure";
    platform.clipOutput()->reportBegan(HostClock::now());
    platform.finishClipsWhenStopped = true;
    runTask(recorder->stop());
    EXPECT_EQ(recordingOf(*recorder).cameraClips.size(), 1u);
}

TEST_F(RecorderCamera, ACameraUnpluggedMidClipKeepsItsClipAndTheRecordingGoesOn) {
    recordWindowWithCamera(HostClock::now());
    platform.cameraSession()->disconnect();
    ASSERT_TRUE(waitUntil([this] { return !recorder->camera(); }));
    EXPECT_TRUE(recorder->recording());
    EXPECT_EQ(recorder->error(), u"The camera stopped delivering pictures.");
    EXPECT_FALSE(recordingOf(*recorder).cameraError);
    EXPECT_EQ(recordingOf(*recorder).cameraClips.size(), 1u);
}

TEST_F(RecorderCamera, OneClipFileWakesEveryoneWaitingForIt) {
    recordWindowWithCamera(HostClock::now());
    ScriptedClipOutput* clip = platform.clipOutput();
    // The switch waits for the file; then Stop waits for it too.
    toggleCamera();
    ASSERT_TRUE(waitUntil([&] { return clip->stopRequests() == 1; }));
    recorder->stopTask();
    ASSERT_TRUE(waitUntil([this] { return recordingOf(*recorder).finishing; }));
    EXPECT_TRUE(recorder->busy());
    clip->reportFinished();
    ASSERT_TRUE(settled());
    ASSERT_TRUE(waitUntil([this] { return !recorder->busy(); }, 10000));
    EXPECT_EQ(recordingOf(*recorder).cameraClips.size(), 1u);
}

// A clip whose file never completes (its writer is stuck) is left out after
// the bound: the finish goes on and the movie is made, the user is told, and
// the stuck writer is let go on a thread of its own, never waited for on the
// main thread.
TEST_F(RecorderCamera, AClipThatDoesNotFinishInTimeIsLeftOutAndTheMovieIsMade) {
    recorder->cameraController().setFileTimeout(std::chrono::milliseconds(50));
    platform.holdClipOutputs();
    recordWindowWithCamera(HostClock::now());
    const QString folder = *recordingOf(*recorder).directory;
    const QString named = movies() + "/Named.mp4";
    answer = [&](const SaveLocationRequest&) { return std::optional<QString>(named); };
    runTask(recorder->stop());
    EXPECT_EQ(prompts.size(), 1u);
    EXPECT_EQ(recorder->lastSaved(), named);
    EXPECT_TRUE(contents(named).endsWith("complete\n"));
    EXPECT_TRUE(recordingOf(*recorder).cameraClips.empty());
    EXPECT_FALSE(recorder->busy());
    EXPECT_EQ(recorder->error(), "The camera clip did not finish in time, so it was left out.");
    // The main thread finished all that while the writer was still stuck.
    EXPECT_EQ(platform.clipOutputsGone(), 0);
    const std::vector<std::thread::id> destroyers = platform.clipOutputDestroyers();
    ASSERT_EQ(destroyers.size(), 1u);
    EXPECT_NE(destroyers[0], std::this_thread::get_id());
    platform.releaseClipOutputs();
    EXPECT_TRUE(waitUntil([this] { return platform.clipOutputsGone() == 1; }));
}

// Switched off during the recording, a clip that does not finish is left
// out once; the recording goes on, and the stop does not wait for it again.
TEST_F(RecorderCamera, ACameraSwitchedOffIsNotWaitedForAgain) {
    recorder->cameraController().setFileTimeout(std::chrono::milliseconds(300));
    platform.holdClipOutputs();
    recordWindowWithCamera(HostClock::now());
    toggleCamera();
    ASSERT_TRUE(waitUntil([this] { return platform.clipOutput()->stopRequests() == 1; }));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(recorder->recording());
    EXPECT_FALSE(recorder->camera());
    EXPECT_EQ(recorder->error(), "The camera clip did not finish in time, so it was left out.");

    // A second wait would now last a minute.
    recorder->cameraController().setFileTimeout(std::chrono::minutes(1));
    recorder->stopTask();
    ASSERT_TRUE(waitUntil([this] { return !recorder->busy(); }, 10000))
        << "the stop waits for the clip again";
    EXPECT_EQ(prompts.size(), 1u);
    EXPECT_TRUE(recorder->notice().startsWith(
        "Recording kept in Videos/Quillet/Unfinished. Use Finish… to name and save it. "
        "The camera clip did not finish in time, so it was left out."))
        << recorder->notice().toStdString();
    EXPECT_EQ(platform.clipOutputsGone(), 0);
    platform.releaseClipOutputs();
    EXPECT_TRUE(waitUntil([this] { return platform.clipOutputsGone() == 1; }));
}

// The bound belongs to the clip it waited for: a clip that finished in time
// leaves nothing behind that could end the next one.
TEST_F(RecorderCamera, TheBoundOfAFinishedClipNeverEndsTheNextOne) {
    recorder->cameraController().setFileTimeout(std::chrono::milliseconds(200));
    recordWindowWithCamera(HostClock::now());
    toggleCamera();
    ASSERT_TRUE(waitUntil([this] { return platform.clipOutput()->stopRequests() == 1; }));
    platform.clipOutput()->reportFinished();
    ASSERT_TRUE(settled());
    toggleCamera();
    ASSERT_TRUE(settled());
    ASSERT_TRUE(recorder->camera());
    platform.clipOutput()->reportBegan(HostClock::now());
    EXPECT_FALSE(waitUntil([this] { return !recorder->camera(); }, 500));
    EXPECT_TRUE(recorder->error().isNull()) << recorder->error().toStdString();
    EXPECT_EQ(platform.clipOutput()->stopRequests(), 0);
    platform.finishClipsWhenStopped = true;
    runTask(recorder->stop());
    EXPECT_EQ(recordingOf(*recorder).cameraClips.size(), 2u);
}

// The bubble's own place gives way to what it must not cover (the shown
// panel, the tray's row) and is not remembered; a place the user chose is
// kept, and remembered for the next bubble.
TEST_F(RecorderCamera, TheBubblesOwnPlaceGivesWayAndAUsersPlaceStays) {
    std::vector<QRect> obstacles;
    recorder->setBubbleObstacles([&] { return obstacles; });
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    previewOn();
    CameraPanel* bubble = recorder->cameraController().panel();
    ASSERT_NE(bubble, nullptr);
    const QRect home = CameraPanel::defaultFrame(available);
    EXPECT_EQ(bubble->frame(), home);

    obstacles = {home.adjusted(-100, -50, 0, 0)};
    recorder->moveBubbleOffObstacles();
    const QRect clear = CameraPanel::defaultFrame(available, obstacles);
    ASSERT_NE(clear, home);
    EXPECT_TRUE(waitUntil([&] { return bubble->frame() == clear; }));
    obstacles.clear();
    recorder->moveBubbleOffObstacles();
    QCoreApplication::processEvents();
    EXPECT_EQ(bubble->frame(), clear) << "it does not jump back when the way is free";
    EXPECT_FALSE(rememberedCameraFrame()) << "its own place is chosen anew each time";

    bubble->move(QPoint(40, 50));
    ASSERT_TRUE(waitUntil([] { return rememberedCameraFrame().has_value(); }));
    obstacles = {QRect(0, 0, 400, 300)};
    recorder->moveBubbleOffObstacles();
    QCoreApplication::processEvents();
    EXPECT_EQ(bubble->frame().topLeft(), QPoint(40, 50));
    recorder->setCamera(false);
    runTask(recorder->updatePreview());
    previewOn();
    ASSERT_NE(recorder->cameraController().panel(), nullptr);
    EXPECT_EQ(recorder->cameraController().panel()->frame().topLeft(), QPoint(40, 50));
}

// Placements: one per move during a recording, none while idle; the frame
// is remembered either way.
TEST_F(RecorderCamera, TheBubblesMovesArePlacedDuringARecordingOnly) {
    previewOn();
    CameraPanel* bubble = recorder->cameraController().panel();
    ASSERT_NE(bubble, nullptr);
    bubble->move(QPoint(40, 50));
    ASSERT_TRUE(waitUntil([] { return rememberedCameraFrame().has_value(); }));
    EXPECT_EQ(rememberedCameraFrame()->topLeft(), QPoint(40, 50));

    recorder->setCaptureDisplay(false);
    startWith(window);
    ASSERT_TRUE(recorder->recording());
    ASSERT_EQ(recordingOf(*recorder).placements.size(), 1u)
        << "the first placement comes with the start";
    // Bubble 256x160 at the window's top left: pulled inside by 1.5 %.
    bubble->move(QPoint(100, 100));
    ASSERT_TRUE(waitUntil([this] { return recordingOf(*recorder).placements.size() == 2; }));
    const QRectF r = recordingOf(*recorder).placements.back().rect;
    EXPECT_NEAR(r.x(), 0.015, 1e-9);
    EXPECT_NEAR(r.y(), 0.015, 1e-9);
    EXPECT_NEAR(r.width(), 0.2, 1e-9);
    EXPECT_NEAR(r.height(), 0.2, 1e-9);
    bubble->move(QPoint(300, 300));
    ASSERT_TRUE(waitUntil([this] { return recordingOf(*recorder).placements.size() == 3; }));
    bubble->move(QPoint(310, 300));
    ASSERT_TRUE(waitUntil([this] { return recordingOf(*recorder).placements.size() == 4; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(recordingOf(*recorder).placements.size(), 4u) << "one entry per move";
}

} // namespace
} // namespace quillet::test

namespace quillet::test {
namespace {

// A pause ends a window's camera clip where the pause begins, the camera
// and its bubble staying on; the resume starts the next clip. Both are on the
// movie's paused-out clock, so the second begins where the first ended.
TEST_F(RecorderCamera, APauseEndsTheWindowsClipAndTheResumeStartsTheNext) {
    recordWindowWithCamera(HostClock::now() - 1.0);
    ScriptedClipOutput* first = platform.clipOutput();
    const QString firstPath = first->path();
    runTask(recorder->pause());
    EXPECT_TRUE(recorder->paused());
    EXPECT_TRUE(recorder->error().isEmpty()) << recorder->error().toStdString();
    ASSERT_EQ(first->stopRequests(), 1);
    ASSERT_TRUE(recordingOf(*recorder).cameraClipEnd);
    const double pausedAt = *recordingOf(*recorder).cameraClipEnd;
    EXPECT_NEAR(pausedAt, 1.0, 0.2);
    first->reportFinished();
    ASSERT_TRUE(waitUntil([&] { return recordingOf(*recorder).cameraClips.size() == 1; }));
    EXPECT_TRUE(recorder->camera());
    EXPECT_TRUE(recorder->cameraController().hasSession());
    EXPECT_NE(recorder->cameraController().panel(), nullptr);
    // Switched off and on while paused, the camera starts no clip before the
    // resume.
    toggleCamera();
    ASSERT_TRUE(settled());
    toggleCamera();
    ASSERT_TRUE(settled());
    ASSERT_TRUE(recorder->camera()) << recorder->error().toStdString();
    EXPECT_EQ(platform.clipOutputsMade(), 1);
    waitUntil([] { return false; }, 300);

    runTask(recorder->resume());
    EXPECT_FALSE(recorder->paused());
    ScriptedClipOutput* second = platform.clipOutput();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->path(), firstPath);
    second->reportBegan(HostClock::now());
    platform.finishClipsWhenStopped = true;
    runTask(recorder->stop());
    const std::vector<RecordedCameraClip> clips = recordingOf(*recorder).cameraClips;
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[0].url, firstPath);
    EXPECT_DOUBLE_EQ(clips[0].end, pausedAt);
    EXPECT_NEAR(clips[1].start, pausedAt, 0.05) << "the pause is no part of the clips' clock";
    EXPECT_LE(clips[1].start, clips[1].end);
}

} // namespace
} // namespace quillet::test
