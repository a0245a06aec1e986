#include "RecorderFixture.h"
#include "presentation/PresentationSession.h"

namespace quillet::test {
namespace {

using LiveInputs = RecorderFixture;

// The three switches as one value, so that one comparison also catches a switch that moved when it
// should not have. The order is system audio, microphone, cursor; a new recorder has {true, false,
// true}.
struct Switches {
    bool systemAudio, microphone, cursor;
    bool operator==(const Switches&) const = default;
};
Switches switchesOf(const Recorder& r) {
    return {r.systemAudio(), r.microphone(), r.cursor()};
}
// Same order as the overload for the recorder, so the wanted and the configured values compare
// directly.
Switches switchesOf(const StreamConfiguration& c) {
    return {c.capturesAudio, c.captureMicrophone, c.showsCursor};
}

// Without a stream to update, a toggle must return without an error and without asking for the
// microphone.
TEST_F(LiveInputs, DoNothingWithoutARecording) {
    for (CaptureInput input :
         {CaptureInput::systemAudio, CaptureInput::microphone, CaptureInput::cursor}) {
        runTask(recorder->toggleInput(input));
    }
    EXPECT_EQ(switchesOf(*recorder), (Switches{true, false, true}));
    EXPECT_FALSE(recorder->changingControls());
    EXPECT_TRUE(recorder->error().isNull());
    EXPECT_EQ(platform.accessRequests(), 0);
}

// Each switch flips one value of the running stream's configuration and, once
// the stream has taken it, the property; the recording goes on.
TEST_F(LiveInputs, AcceptedChangesReachTheStreamAndTheProperties) {
    startRecording();
    const std::pair<CaptureInput, Switches> steps[] = {
        {CaptureInput::systemAudio, {false, false, true}},
        {CaptureInput::microphone, {false, true, true}},
        {CaptureInput::cursor, {false, true, false}},
        {CaptureInput::systemAudio, {true, true, false}},
    };
    for (const auto& [input, expected] : steps) {
        runTask(recorder->toggleInput(input));
        EXPECT_EQ(switchesOf(*recorder), expected);
        EXPECT_EQ(switchesOf(platform.stream()->configuration()), expected);
        EXPECT_EQ(switchesOf(*recordingOf(*recorder).streamConfiguration), expected);
        EXPECT_TRUE(recorder->error().isNull());
        EXPECT_FALSE(recorder->changingControls());
        EXPECT_TRUE(recorder->recording());
    }
    EXPECT_EQ(platform.accessRequests(), 1);
}

TEST_F(LiveInputs, ARefusedChangeKeepsEverythingAsItWas) {
    startRecording();
    platform.refuseConfiguration = Error(
        QStringLiteral("Capture"), 3, QStringLiteral("The sound server refused the new stream."));
    for (CaptureInput input :
         {CaptureInput::systemAudio, CaptureInput::microphone, CaptureInput::cursor}) {
        runTask(recorder->toggleInput(input));
        EXPECT_EQ(switchesOf(*recorder), (Switches{true, false, true}));
        EXPECT_EQ(switchesOf(*recordingOf(*recorder).streamConfiguration),
                  (Switches{true, false, true}));
        EXPECT_EQ(recorder->error(), "The sound server refused the new stream.");
        EXPECT_FALSE(recorder->changingControls());
        EXPECT_TRUE(recorder->recording());
    }
    // The next change starts from the restored values and clears the error.
    platform.refuseConfiguration.reset();
    runTask(recorder->toggleInput(CaptureInput::cursor));
    EXPECT_EQ(switchesOf(*recorder), (Switches{true, false, false}));
    EXPECT_EQ(switchesOf(platform.updatesTried().back()), (Switches{true, false, false}));
    EXPECT_TRUE(recorder->error().isNull());
}

TEST_F(LiveInputs, ASecondChangeWhileOneIsPendingIsIgnored) {
    startRecording();
    platform.holdUpdates = true;
    recorder->toggleInputTask(CaptureInput::systemAudio);
    // Waits until the stream has been asked, so that the next toggle falls in the middle of the
    // first.
    ASSERT_TRUE(waitUntil([this] { return platform.updatesTried().size() == 1; }));
    EXPECT_TRUE(recorder->changingControls());

    // Can be run to its end although the first change is still held, because a toggle during a
    // pending change returns without queueing.
    runTask(recorder->toggleInput(CaptureInput::cursor));
    EXPECT_EQ(platform.updatesTried().size(), 1u);
    EXPECT_TRUE(recorder->changingControls());

    platform.releaseUpdates();
    ASSERT_TRUE(waitUntil([this] { return !recorder->changingControls(); }));
    // The system audio went off; the cursor stayed on, so the ignored toggle was not made up for
    // later.
    EXPECT_EQ(switchesOf(*recorder), (Switches{false, false, true}));
}

TEST_F(LiveInputs, MicrophoneRefusedWhenSwitchedOn) {
    startRecording();
    platform.access[MediaType::audio] = false;
    runTask(recorder->toggleInput(CaptureInput::microphone));
    EXPECT_FALSE(recorder->microphone());
    EXPECT_EQ(recorder->error(), "Microphone permission was denied.");
    // Permission comes before the stream update, so a refusal must leave the stream unasked.
    EXPECT_TRUE(platform.updatesTried().empty());
    EXPECT_FALSE(recorder->changingControls());
    EXPECT_TRUE(recorder->recording());

    // Switching it off asks nobody.
    platform.access[MediaType::audio] = true;
    // The first call switches the microphone on, the second off again.
    runTask(recorder->toggleInput(CaptureInput::microphone));
    runTask(recorder->toggleInput(CaptureInput::microphone));
    EXPECT_FALSE(recorder->microphone());
    // One request was refused and one granted; switching off added none.
    EXPECT_EQ(platform.accessRequests(), 2);
}

TEST_F(LiveInputs, AStopDuringThePromptLeavesNothingBehind) {
    startRecording();
    platform.holdAccess = true;
    recorder->toggleInputTask(CaptureInput::microphone);
    // The toggle now waits inside the permission request, and the stop overtakes it.
    ASSERT_TRUE(waitUntil([this] { return platform.accessRequests() == 1; }));
    runTask(recorder->stop());
    // The finish leaves its own message here. The late answer may neither clear nor replace it.
    const QString afterStop = recorder->error();

    platform.answerAccess(true);
    // The answer resumes the pending change through the event loop.
    QCoreApplication::processEvents();
    // A second round handles what may have been posted while the first one ran.
    QCoreApplication::processEvents();
    EXPECT_FALSE(recorder->changingControls());
    EXPECT_FALSE(recorder->microphone());
    EXPECT_TRUE(platform.updatesTried().empty());
    EXPECT_EQ(recorder->error(), afterStop);
}

// What the panel does: the task wrapper called through the meta-object.
TEST_F(LiveInputs, TheViewsSwitchThroughTheMetaObject) {
    startRecording();
    // The argument type is matched by its full name at run time. A renamed type or method would
    // still compile, and then fail here.
    ASSERT_TRUE(QMetaObject::invokeMethod(recorder.get(), "toggleInputTask",
                                          Q_ARG(quillet::CaptureInput, CaptureInput::cursor)));
    // The wrapper does not wait for the change, so the property is polled.
    ASSERT_TRUE(waitUntil([this] { return !recorder->cursor(); }));
    EXPECT_FALSE(platform.stream()->configuration().showsCursor);
}

// The toggle must come back without an effect and, above all, without leaving changingControls()
// set, which would block later switches.
TEST_F(LiveInputs, CameraIsNotSwitchedYet) {
    startRecording();
    runTask(recorder->toggleInput(CaptureInput::camera));
    EXPECT_FALSE(recorder->camera());
    EXPECT_FALSE(recorder->changingControls());
    EXPECT_TRUE(platform.updatesTried().empty());
}

// The drawing tools show and hide the session; the stream is never asked.
TEST_F(LiveInputs, DrawingToolsShowAndHideTheSession) {
    startRecording();
    PresentationSession& session = recorder->presenter();
    struct Step {
        const char* what;
        bool presentation;
        bool canvas;
        bool enabled;
    };
    const Step steps[] = {
        {"on starts the session", true, true, true},
        {"off hides it", false, true, false},
        {"on shows it again", true, true, true},
    };
    for (const Step& step : steps) {
        runTask(recorder->toggleInput(CaptureInput::presentation));
        EXPECT_EQ(recorder->presentation(), step.presentation) << step.what;
        EXPECT_EQ(session.hasCanvas(), step.canvas) << step.what;
        EXPECT_EQ(session.enabled(), step.enabled) << step.what;
        EXPECT_TRUE(recorder->error().isNull()) << step.what;
        EXPECT_FALSE(recorder->changingControls()) << step.what;
        EXPECT_TRUE(recorder->recording()) << step.what;
    }
    EXPECT_EQ(session.geometry(), QRectF(0, 0, 1280, 720));
    EXPECT_EQ(*session.sidecar(), *recordingOf(*recorder).directory + "/Annotations.json");
    EXPECT_TRUE(platform.updatesTried().empty());
}

// Switched on before the first frame, the session starts with it.
TEST_F(LiveInputs, DrawingToolsWaitForTheFirstFrame) {
    // startWith() delivers no frame, unlike startRecording(), which leaves the recorder between
    // start and first frame.
    startWith(displayFilterFor(QRectF(0, 0, 1280, 720)));
    ASSERT_TRUE(recorder->recording());
    runTask(recorder->toggleInput(CaptureInput::presentation));
    // The property turns on at once while the canvas has to wait, so the two may differ until a
    // frame arrives.
    EXPECT_TRUE(recorder->presentation());
    EXPECT_FALSE(recorder->presenter().hasCanvas());
    deliverFrame();
    ASSERT_TRUE(waitUntil([this] { return recorder->presenter().hasCanvas(); }));
}

TEST_F(LiveInputs, DrawingToolsNeedACompositingManager) {
    // The recording itself still starts, because the drawing tools are off at that point. Only the
    // toggle is refused, and it leaves the recording running.
    platform.drawingTools = false;
    startRecording();
    runTask(recorder->toggleInput(CaptureInput::presentation));
    EXPECT_FALSE(recorder->presentation());
    EXPECT_FALSE(recorder->presenter().hasCanvas());
    EXPECT_EQ(recorder->error(), "Presentation tools require a compositing window manager.");
    EXPECT_FALSE(recorder->changingControls());
    EXPECT_TRUE(recorder->recording());
}

} // namespace
} // namespace quillet::test
