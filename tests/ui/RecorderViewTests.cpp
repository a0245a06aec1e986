#include "FakeScreenshots.h"
#include "QmlHarness.h"
#include "UiTestRecorder.h"
#include "screenshots/ScreenshotService.h"
#include "ui/CaptureMenuState.h"
#include "ui/StartAtLogin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::test;

namespace {

// A RecorderView on a recorder and a screenshot service whose state the test sets.
class RecorderViewTest : public ::testing::Test {
protected:
    // The three objects are passed as initial properties, so the view's bindings find them from
    // the start instead of being evaluated on null first.
    void SetUp() override {
        view = qml.create(
            QStringLiteral("RecorderView {}"),
            {{QStringLiteral("recorder"), QVariant::fromValue<QObject*>(&recorder)},
             {QStringLiteral("screenshots"), QVariant::fromValue<QObject*>(&screenshots)},
             {QStringLiteral("ui"), QVariant::fromValue<QObject*>(&menu)}});
        ASSERT_TRUE(view);
    }

    // Throws when the name is missing, so callers can use the result without a null check.
    QQuickItem* item(const char* name) { return child(view, name); }
    QString text(const char* name) { return item(name)->property("text").toString(); }
    void openOptions() { menu.setSettings(true); }

    // Idle, busy (picker up or finishing), recording; and changing inputs.
    void enter(const char* state) {
        // The state is read from the name: the prefix "recording" sets recording, the suffix
        // "changing" sets changing controls, and anything but "idle" sets busy. So "recording
        // changing" sets all three, and "finishing" sets busy alone.
        const QByteArray s(state);
        recorder.setRecording(s.startsWith("recording"));
        recorder.setBusy(s != "idle");
        recorder.setChangingControls(s.endsWith("changing"));
    }

    // Order matters here: the harness comes after the objects its view is bound to, so the view is
    // destroyed before them.
    QuietPlatform platform;
    DrivenRecorder recorder{platform};
    FakeScreenshots screenshots;
    CaptureMenuState menu;
    QmlHarness qml;
    QQuickItem* view = nullptr;
};

} // namespace

// Keeps the fake from drifting away from the real service: a property that only the fake has would
// let the view pass here and fail in the program.
TEST(FakeScreenshots, HasEveryPropertyAndOperationTheViewUsesFromTheService) {
    const QMetaObject& real = ScreenshotService::staticMetaObject;
    const QMetaObject& fake = FakeScreenshots::staticMetaObject;
    // Starts at the fake's own properties and skips the ones inherited from QObject.
    for (int i = fake.propertyOffset(); i < fake.propertyCount(); ++i) {
        EXPECT_GE(real.indexOfProperty(fake.property(i).name()), 0) << fake.property(i).name();
    }
    // Methods are looked up by their signature, so a changed parameter list fails as well as a
    // changed name.
    EXPECT_GE(real.indexOfMethod("capture()"), 0);
    EXPECT_GE(real.indexOfMethod("enableShortcut()"), 0);
}

TEST_F(RecorderViewTest, TheMiddleOfTheRowFollowsTheRecorder) {
    struct Case {
        const char* state;
        int tab;
        const char* shown; // the middle parts visible, in order
    } cases[] = {
        {"idle", 0, "sourceMenu inputControls"},
        {"idle", 1, "screenshotModes"},
        {"busy", 0, "busyStatus"},
        {"busy", 1, "busyStatus"},
        {"recording", 0, "recordingIndicator inputControls"},
        {"recording", 1, "recordingIndicator inputControls"},
    };
    for (const Case& c : cases) {
        enter(c.state);
        // The tab is set after the state, because a starting recording switches to the first tab
        // and would undo it.
        menu.setTab(c.tab);
        QStringList visible;
        // The expected strings follow the order of this list. Their order says nothing about
        // positions on the screen.
        for (const char* part : {"recordingIndicator", "busyStatus", "screenshotModes",
                                 "sourceMenu", "inputControls"}) {
            // All ancestors have to be visible too, so a part inside a hidden group does not
            // count.
            if (shown(item(part))) {
                visible << QLatin1String(part);
            }
        }
        EXPECT_EQ(visible.join(u' '), QLatin1String(c.shown)) << c.state << " tab " << c.tab;
    }
}

TEST_F(RecorderViewTest, ControlsAreEnabledExactlyWhenTheyCannotConflict) {
    // The device pickers are shown only while their input is on, so both inputs are switched on
    // first.
    recorder.setMicrophone(true);
    recorder.setCamera(true);
    openOptions();
    struct Case {
        const char* state;
        // While recording, only the inputs, the main button and the cursor switch stay usable.
        // During a live change just the main button is left, so a recording can still be stopped.
        bool captureType, inputs, captureButton, cursorSwitch, frameRate, pickers, quit;
    } cases[] = {
        {"idle", true, true, true, true, true, true, true},
        {"busy", false, false, false, false, false, false, false},
        {"recording", false, true, true, true, false, false, false},
        {"recording changing", false, false, true, false, false, false, false},
    };
    for (const Case& c : cases) {
        enter(c.state);
        menu.setTab(0);
        EXPECT_EQ(item("captureType")->isEnabled(), c.captureType) << c.state;
        for (const char* input :
             {"inputSystemAudio", "inputMicrophone", "inputCamera", "inputPresentation"}) {
            EXPECT_EQ(item(input)->isEnabled(), c.inputs) << c.state << " " << input;
        }
        EXPECT_EQ(item("captureButton")->isEnabled(), c.captureButton) << c.state;
        EXPECT_EQ(item("cursorSwitch")->isEnabled(), c.cursorSwitch) << c.state;
        EXPECT_EQ(item("fps30")->isEnabled(), c.frameRate) << c.state;
        EXPECT_EQ(item("micPicker")->isEnabled(), c.pickers) << c.state;
        EXPECT_EQ(item("cameraPicker")->isEnabled(), c.pickers) << c.state;
        EXPECT_EQ(item("quitButton")->isEnabled(), c.quit) << c.state;
    }
    // A screenshot under way blocks the capture type, the modes, the main
    // button, the shortcut button and quitting.
    enter("idle");
    menu.setTab(1);
    screenshots.set(screenshots.capturing, true);
    for (const char* name :
         {"captureType", "screenshotModes", "captureButton", "shortcutButton", "quitButton"}) {
        EXPECT_FALSE(item(name)->isEnabled()) << name;
    }
}

// A running recording takes over the main button on both tabs: on the screenshot tab it stops the
// recording and takes no picture.
TEST_F(RecorderViewTest, TheMainButtonStartsStopsOrCaptures) {
    struct Case {
        const char* state;
        int tab;
        const char* label;
        const char* toolTip;
        int starts, stops, captures;
    } cases[] = {
        {"idle", 0, "Record", "Choose a source and start recording", 1, 0, 0},
        {"idle", 1, "Capture", "Take a screenshot", 0, 0, 1},
        {"recording", 0, "Stop", "Stop recording and save", 0, 1, 0},
        {"recording", 1, "Stop", "Stop recording and save", 0, 1, 0},
    };
    for (const Case& c : cases) {
        enter(c.state);
        menu.setTab(c.tab);
        // The counters are cleared each round, so the numbers in the table are the effect of a
        // single press.
        recorder.starts = recorder.stops = screenshots.captures = 0;
        QQuickItem* button = item("captureButton");
        EXPECT_EQ(accessibleName(button), QLatin1String(c.label));
        EXPECT_EQ(button->property("toolTipText").toString(), QLatin1String(c.toolTip));
        // The button's own flag has to agree with its label, also on the screenshot tab.
        EXPECT_EQ(button->property("recording").toBool(), QByteArray(c.state) == "recording");
        accessiblePress(button);
        EXPECT_EQ(recorder.starts, c.starts) << c.state << c.tab;
        EXPECT_EQ(recorder.stops, c.stops) << c.state << c.tab;
        EXPECT_EQ(screenshots.captures, c.captures) << c.state << c.tab;
    }
}

TEST_F(RecorderViewTest, InputButtonsFlipTheFlagWhenIdleAndSwitchLiveWhileRecording) {
    struct Input {
        const char* button;
        const char* property;
        CaptureInput input;
        const char* name; // as the tool tip's action says it
    } inputs[] = {
        {"inputSystemAudio", "systemAudio", CaptureInput::systemAudio, "system sound"},
        {"inputMicrophone", "microphone", CaptureInput::microphone, "microphone"},
        {"inputCamera", "camera", CaptureInput::camera, "camera"},
        {"inputPresentation", "presentation", CaptureInput::presentation, "drawing tools"}};
    for (const Input& in : inputs) {
        enter("idle");
        const bool before = recorder.property(in.property).toBool();
        // A toggle with its checked state, its tip what a press does.
        const QAccessible::State state = accessibleState(item(in.button));
        EXPECT_TRUE(state.checkable) << in.button;
        EXPECT_EQ(bool(state.checked), before) << in.button;
        EXPECT_EQ(accessibleDescription(item(in.button)), u"");
        EXPECT_EQ(item(in.button)->property("toolTipText").toString(),
                  QStringLiteral("Turn %1 %2").arg(in.name, before ? "off" : "on"));
        accessiblePress(item(in.button));
        EXPECT_EQ(recorder.property(in.property).toBool(), !before) << in.button;
        EXPECT_EQ(bool(accessibleState(item(in.button)).checked), !before) << in.button;
        EXPECT_TRUE(recorder.toggles.isEmpty());

        enter("recording");
        accessiblePress(item(in.button));
        EXPECT_EQ(recorder.property(in.property).toBool(), !before)
            << in.button << " flipped itself";
        ASSERT_EQ(recorder.toggles.size(), 1);
        EXPECT_EQ(recorder.toggles.takeFirst(), in.input);
    }
}

// Switching the tools on raises the frame rate to 60, but switching them off does not lower it
// again. Once the recorder is busy the rate is fixed, so the same switch leaves 30 alone.
TEST_F(RecorderViewTest, DrawingToolsSwitchedOnWhileIdleAskFor60Fps) {
    recorder.setPresentation(true);
    EXPECT_EQ(recorder.fps(), 60);
    EXPECT_TRUE(text("contextText").endsWith(u"60 fps"));
    recorder.setPresentation(false);
    EXPECT_EQ(recorder.fps(), 60);

    recorder.setFps(30);
    recorder.setBusy(true);
    recorder.setPresentation(true);
    EXPECT_EQ(recorder.fps(), 30);
}

TEST_F(RecorderViewTest, DrawingToolsADesktopCannotHaveAreDisabledWithTheReason) {
    const QString reason = QStringLiteral("Drawing tools need an X11 session.");
    platform.drawingToolsReason = reason;
    // The fixture's view existed before the reason was set, so a second view is made that sees it
    // from the start.
    QQuickItem* other =
        qml.create(QStringLiteral("RecorderView {}"),
                   {{QStringLiteral("recorder"), QVariant::fromValue<QObject*>(&recorder)},
                    {QStringLiteral("screenshots"), QVariant::fromValue<QObject*>(&screenshots)},
                    {QStringLiteral("ui"), QVariant::fromValue<QObject*>(&menu)}});
    ASSERT_TRUE(other);
    QQuickItem* button = child(other, "inputPresentation");
    enter("idle");
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(accessibleDescription(button), reason);
    // Setting the property past the disabled button is refused as well, and so the frame rate is
    // not raised to 60.
    recorder.setPresentation(true);
    EXPECT_FALSE(recorder.presentation());
    EXPECT_EQ(recorder.fps(), 30);
}

TEST_F(RecorderViewTest, AWindowsHiddenPlaceIsSaidWhereTheCameraNeedsIt) {
    platform.windowLimit = QStringLiteral("the window's place is private");
    QQuickItem* other =
        qml.create(QStringLiteral("RecorderView {}"),
                   {{QStringLiteral("recorder"), QVariant::fromValue<QObject*>(&recorder)},
                    {QStringLiteral("screenshots"), QVariant::fromValue<QObject*>(&screenshots)},
                    {QStringLiteral("ui"), QVariant::fromValue<QObject*>(&menu)}});
    ASSERT_TRUE(other);
    QQuickItem* context = child(other, "contextText");
    recorder.setCaptureDisplay(false);
    EXPECT_EQ(context->property("text").toString(), u"Selected window · sound · 30 fps");
    recorder.setCamera(true);
    EXPECT_EQ(context->property("text").toString(),
              u"Selected window only · the window's place is private");
    recorder.setCaptureDisplay(true);
    EXPECT_EQ(context->property("text").toString(), u"Whole display · sound · camera · 30 fps");
}

TEST_F(RecorderViewTest, ARecordingStartShowsTheRecordTabCollapsed) {
    menu.setTab(1);
    menu.setSettings(true);
    // Busy first and recording second, the order in which the other tests also start a recording.
    recorder.setBusy(true);
    recorder.setRecording(true);
    EXPECT_EQ(menu.tab(), 0);
    EXPECT_FALSE(menu.settings());
    // The user may look at the screenshot tab again while recording.
    menu.setTab(1);
    // Only the start of a recording switches tabs. A later tick must not pull the user back to the
    // first one.
    recorder.setElapsed(QStringLiteral("00:03"));
    EXPECT_EQ(menu.tab(), 1);
}

TEST_F(RecorderViewTest, CameraChangesUpdateThePreview) {
    recorder.setCamera(true);
    recorder.setCameraID(QStringLiteral("usb-cam"));
    recorder.setMicrophone(true);
    // Switching the camera on and choosing a device count one each. The microphone is not part of
    // the preview and adds nothing.
    EXPECT_EQ(recorder.previews, 2);
}

TEST_F(RecorderViewTest, TheContextLineSaysWhatWillBeCaptured) {
    struct Case {
        const char* state;
        int tab;
        bool display;
        int fps;
        bool capturing;
        // The inputs: system sound, microphone, camera, drawing tools.
        bool sound, mic, camera, drawing;
        // What cannot be had: the sound server, a camera.
        bool noSoundServer, noCamera;
        const char* text;
    } cases[] = {
        {"idle", 0, true, 30, false, true, false, false, false, false, false,
         "Whole display · sound · 30 fps"},
        {"idle", 0, true, 60, false, true, true, false, true, false, false,
         "Whole display · sound + mic · drawing · 60 fps"},
        {"idle", 0, false, 60, false, false, true, true, false, false, false,
         "Selected window · mic · camera · 60 fps"},
        {"idle", 0, false, 30, false, false, false, false, false, false, false,
         "Selected window · no sound · 30 fps"},
        {"idle", 0, true, 30, false, true, true, false, false, true, false,
         "Whole display · sound + mic unavailable · 30 fps"},
        {"idle", 0, true, 30, false, true, false, true, false, false, true,
         "Whole display · sound · camera unavailable · 30 fps"},
        {"busy", 0, true, 30, false, true, false, false, false, false, false,
         "Capture in progress"},
        {"recording", 0, true, 30, false, true, true, false, false, false, false,
         "Whole display · sound + mic · 30 fps"},
        {"idle", 1, true, 30, false, true, false, false, false, false, false,
         "PNG · Auto-save + clipboard"},
        {"idle", 1, true, 30, true, true, false, false, false, false, false,
         "Choose what to capture…"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        enter("idle");
        platform.setSoundServer(true);
        platform.setCameras({{QStringLiteral("usb-desk"), QStringLiteral("Desk camera")}});
        ASSERT_TRUE(waitUntil([&] {
            return recorder.systemAudioUnavailable().isEmpty() &&
                   recorder.cameraUnavailable().isEmpty();
        }));
        recorder.setSystemAudio(c.sound);
        recorder.setMicrophone(c.mic);
        recorder.setCamera(c.camera);
        recorder.setPresentation(c.drawing);
        platform.setSoundServer(!c.noSoundServer);
        if (c.noCamera) {
            platform.setCameras({});
        }
        ASSERT_TRUE(waitUntil([&] {
            return recorder.systemAudioUnavailable().isEmpty() != c.noSoundServer &&
                   recorder.cameraUnavailable().isEmpty() != c.noCamera;
        }));
        enter(c.state);
        menu.setTab(c.tab);
        recorder.setCaptureDisplay(c.display);
        recorder.setFps(c.fps);
        screenshots.set(screenshots.capturing, c.capturing);
        EXPECT_EQ(text("contextText"), QString::fromUtf8(c.text));
    }
}

TEST_F(RecorderViewTest, TheContextButtonOffersTheShortcutOrTheLastVideo) {
    menu.setTab(1);
    EXPECT_TRUE(shown(item("shortcutButton")));
    EXPECT_EQ(accessibleName(item("shortcutButton")), u"Enable Alt × 3");
    // Until the shortcut is ready, the button asks for it to be enabled and takes no picture.
    accessiblePress(item("shortcutButton"));
    EXPECT_EQ(screenshots.shortcutRequests, 1);
    screenshots.set(screenshots.shortcutReady, true);
    // Starts from another mode, so that the press can be seen to switch to 0, the area mode,
    // before it captures.
    screenshots.set(screenshots.mode, 2);
    EXPECT_EQ(accessibleName(item("shortcutButton")), u"Alt × 3  Area");
    EXPECT_EQ(accessibleDescription(item("shortcutButton")), u"Select a screenshot area");
    accessiblePress(item("shortcutButton"));
    EXPECT_EQ(screenshots.mode, 0);
    EXPECT_EQ(screenshots.captures, 1);

    menu.setTab(0);
    EXPECT_FALSE(shown(item("shortcutButton")));
    EXPECT_FALSE(shown(item("lastVideoButton")));
    // The button for the last video appears only once there is a path to reveal.
    recorder.setLastSaved(QStringLiteral("/home/me/Videos/Talk.mp4"));
    EXPECT_TRUE(shown(item("lastVideoButton")));
    // The string form is needed because the view pointer is a plain QQuickItem, which has no C++
    // member for a signal declared in QML.
    QSignalSpy reveal(view, SIGNAL(revealRequested(QString)));
    accessiblePress(item("lastVideoButton"));
    ASSERT_EQ(reveal.size(), 1);
    EXPECT_EQ(reveal.at(0).at(0).toString(), u"/home/me/Videos/Talk.mp4");
    // The path is still set; being busy is enough to hide the button.
    recorder.setBusy(true);
    EXPECT_FALSE(shown(item("lastVideoButton")));
    recorder.setBusy(false);
    menu.setTab(1);
    EXPECT_FALSE(shown(item("lastVideoButton")));
}

// A recorder error shows only on the recording tab, and screenshot feedback only on the screenshot
// tab. There a missing permission moves the message to the red banner and hides the result row,
// even though a picture was saved earlier.
TEST_F(RecorderViewTest, OneFeedbackAtATimeFirstMatchWins) {
    const QString saved = QStringLiteral("Saved to Pictures and copied to clipboard");
    const QString canceled = QStringLiteral("Screenshot canceled");
    const QString failed = QStringLiteral("Capture failed: no display");
    struct Case {
        int tab;
        const char* error;
        bool needsPermission;
        const char* lastURL;
        QString message;
        bool showsResult;
        const char* banner; // text of the red banner, or null
        bool row;           // the result row, as a result or a plain notice
        bool result;        // with the check mark and "Show in Folder"
    } cases[] = {
        {0, "", false, "", saved, true, nullptr, false, false},
        {0, "Camera permission was denied.", false, "", saved, true,
         "Camera permission was denied.", false, false},
        {1, "Camera permission was denied.", false, "", saved, true, nullptr, false, false},
        {1, "", true, "/p/Shot.png", failed, false, "Capture failed: no display", false, false},
        {1, "", false, "/p/Shot.png", saved, true, nullptr, true, true},
        // A cancel after a saved picture is no result of its own.
        {1, "", false, "/p/Shot.png", canceled, false, nullptr, true, false},
        {0, "", false, "/p/Shot.png", saved, true, nullptr, false, false},
    };
    for (const Case& c : cases) {
        // Names the case in the output, since the checks below do not say which row they belong
        // to.
        SCOPED_TRACE(c.message.toStdString() + " on tab " + std::to_string(c.tab));
        // All six values are set each round, because the view keeps whatever the previous case
        // left.
        menu.setTab(c.tab);
        recorder.setError(QLatin1String(c.error));
        screenshots.set(screenshots.needsPermission, c.needsPermission);
        screenshots.set(screenshots.lastURL, QString::fromLatin1(c.lastURL));
        screenshots.set(screenshots.message, c.message);
        screenshots.set(screenshots.showsResult, c.showsResult);
        EXPECT_EQ(shown(item("errorBanner")), c.banner != nullptr);
        if (c.banner) {
            EXPECT_EQ(text("bannerText"), QLatin1String(c.banner));
        }
        // The row may show without the icon and the folder button: a plain notice has text but
        // nothing to reveal.
        EXPECT_EQ(shown(item("resultRow")), c.row);
        EXPECT_EQ(shown(item("resultIcon")), c.result);
        EXPECT_EQ(shown(item("showInFolderButton")), c.result);
        if (c.row) {
            EXPECT_EQ(text("resultText"), c.message);
        }
    }
    // The path comes from the last case above, whose lastURL is still set.
    screenshots.set(screenshots.message, saved);
    screenshots.set(screenshots.showsResult, true);
    QSignalSpy reveal(view, SIGNAL(revealRequested(QString)));
    accessiblePress(item("showInFolderButton"));
    ASSERT_EQ(reveal.size(), 1);
    EXPECT_EQ(reveal.at(0).at(0).toString(), u"/p/Shot.png");
}

TEST_F(RecorderViewTest, AFailedRecordingsBannerRevealsItsFolder) {
    const QString folder = QStringLiteral("/home/u/Videos/Quillet/Unfinished/A1");
    recorder.setError(QStringLiteral("No space left on device. Original files are kept in ") +
                      folder + ".");
    EXPECT_FALSE(shown(item("bannerShowInFolderButton")));
    recorder.setLastSaved(folder);
    ASSERT_TRUE(shown(item("bannerShowInFolderButton")));
    QSignalSpy reveal(view, SIGNAL(revealRequested(QString)));
    accessiblePress(item("bannerShowInFolderButton"));
    ASSERT_EQ(reveal.size(), 1);
    EXPECT_EQ(reveal.at(0).at(0).toString(), folder);
}

// A cancelled save is no failure: said plainly, with Finish… for the kept
// recording, which the unfinished list then does not offer a second time.
TEST_F(RecorderViewTest, AKeptRecordingIsANoticeWithFinishAndListedOnce) {
    const QString folder = QStringLiteral("/home/u/Videos/Quillet/Unfinished/A1");
    const QVariantMap kept{{"folder", folder}, {"date", "20/12/2026 09:30"}, {"length", "00:05"}};
    const QVariantMap older{
        {"folder", "/home/u/Videos/Quillet/Unfinished/B2"}, {"date", "19/12"}, {"length", ""}};
    recorder.unfinishedList().setEntries({kept, older});
    recorder.setLastSaved(folder + "/Screen.mp4");
    recorder.setNotice(
        QStringLiteral("Recording kept in Videos/Quillet/Unfinished. Use Finish… to name and save "
                       "it."),
        folder);
    EXPECT_FALSE(shown(item("errorBanner")));
    ASSERT_TRUE(shown(item("noticeBanner")));
    EXPECT_EQ(text("noticeText"),
              u"Recording kept in Videos/Quillet/Unfinished. Use Finish… to name and save it.");
    ASSERT_TRUE(shown(item("unfinishedRow")));
    EXPECT_EQ(text("unfinishedTitle"), u"1 unfinished recording");
    EXPECT_EQ(accessibleName(item("finishUnfinished0")), u"Finish…");
    accessiblePress(item("finishUnfinished0"));
    EXPECT_EQ(recorder.finishes, QStringList{"/home/u/Videos/Quillet/Unfinished/B2"});
    accessiblePress(item("noticeFinishButton"));
    EXPECT_EQ(recorder.finishes.last(), folder);
    QSignalSpy reveal(view, SIGNAL(revealRequested(QString)));
    accessiblePress(item("noticeShowInFolderButton"));
    ASSERT_EQ(reveal.size(), 1);
    EXPECT_EQ(reveal.at(0).at(0).toString(), folder + "/Screen.mp4");

    // Once the notice goes, the recording is offered in the list again.
    recorder.setNotice({});
    EXPECT_FALSE(shown(item("noticeBanner")));
    EXPECT_EQ(text("unfinishedTitle"), u"2 unfinished recordings");
    // An error wins over a notice.
    recorder.setNotice(QStringLiteral("Kept."), folder);
    recorder.setError(QStringLiteral("The capture stream failed."));
    EXPECT_TRUE(shown(item("errorBanner")));
    EXPECT_FALSE(shown(item("noticeBanner")));
}

// An input that is on but cannot be had says so where it is pressed.
TEST_F(RecorderViewTest, AnUnavailableInputShowsItsReason) {
    ASSERT_TRUE(waitUntil([&] { return recorder.cameras().size() == 1; }));
    EXPECT_FALSE(shown(child(item("inputSystemAudio"), "warningDot")));
    platform.setSoundServer(false);
    ASSERT_TRUE(waitUntil([&] { return !recorder.systemAudioUnavailable().isEmpty(); }));
    QQuickItem* sound = item("inputSystemAudio");
    EXPECT_TRUE(recorder.systemAudio());
    EXPECT_TRUE(shown(child(sound, "warningDot")));
    EXPECT_EQ(accessibleDescription(sound), u"Unavailable: No sound server is running.");
    EXPECT_EQ(sound->property("toolTipText").toString(),
              u"System sound is unavailable: No sound server is running.");
    EXPECT_EQ(child(sound, "symbol")->property("symbol").toString(), u"speaker.slash");
    // Off, it has nothing to warn of; the reason stays for a screen reader.
    accessiblePress(sound);
    EXPECT_FALSE(recorder.systemAudio());
    EXPECT_FALSE(shown(child(sound, "warningDot")));
}

TEST_F(RecorderViewTest, CompositingShowsItsProgress) {
    // This name is neither idle nor a recording, so enter() sets only busy.
    enter("finishing");
    EXPECT_FALSE(shown(item("exportProgress")));
    recorder.setStatus(QStringLiteral("Finishing your video… 42%"));
    recorder.setProgress(0.42);
    ASSERT_TRUE(shown(item("exportProgress")));
    EXPECT_EQ(text("statusText"), u"Finishing your video… 42%");
    // The fill takes its share of the track's width: on a track 200 wide, 0.42 gives 84. Half a
    // unit is allowed for rounding.
    EXPECT_NEAR(item("exportProgressFill")->width(), 0.42 * item("exportProgress")->width(), 0.5);
    // A negative value means there is no progress to show, so the bar goes while the recorder
    // stays busy.
    recorder.setProgress(-1);
    EXPECT_FALSE(shown(item("exportProgress")));
}

TEST_F(RecorderViewTest, UnfinishedRecordingsAreOfferedWithFinishAndShowInFolder) {
    EXPECT_FALSE(shown(item("unfinishedRow")));
    const QVariantMap one{
        {"folder", "/v/Unfinished/A"}, {"date", "20/12/2026 09:30"}, {"length", "01:05"}};
    recorder.unfinishedList().setEntries({one});
    ASSERT_TRUE(shown(item("unfinishedRow")));
    EXPECT_EQ(text("unfinishedTitle"), u"1 unfinished recording");
    accessiblePress(item("finishUnfinished0"));
    EXPECT_EQ(recorder.finishes, QStringList{"/v/Unfinished/A"});
    QSignalSpy reveal(view, SIGNAL(revealRequested(QString)));
    accessiblePress(item("showUnfinished0"));
    ASSERT_EQ(reveal.size(), 1);
    EXPECT_EQ(reveal.at(0).at(0).toString(), u"/v/Unfinished/A/Screen.mp4");

    QVariantMap two = one;
    two["folder"] = "/v/Unfinished/B";
    recorder.unfinishedList().setEntries({one, two});
    EXPECT_EQ(text("unfinishedTitle"), u"2 unfinished recordings");
    // Not while a recording is under way, and not on the screenshot tab.
    enter("recording");
    EXPECT_FALSE(shown(item("unfinishedRow")));
    enter("idle");
    menu.setTab(1);
    EXPECT_FALSE(shown(item("unfinishedRow")));
}

TEST_F(RecorderViewTest, TheSourceMenuAndScreenshotModesWriteTheirChoice) {
    EXPECT_EQ(accessibleName(item("sourceMenu")), u"Record source: Display");
    recorder.setCaptureDisplay(false);
    EXPECT_EQ(accessibleName(item("sourceMenu")), u"Record source: Window");
    recorder.setCaptureArea(true);
    EXPECT_EQ(accessibleName(item("sourceMenu")), u"Record source: Area");
    EXPECT_TRUE(recorder.captureDisplay());
    recorder.setCaptureDisplay(false);
    EXPECT_FALSE(recorder.captureArea());

    menu.setTab(1);
    accessiblePress(item("modeWindow"));
    EXPECT_EQ(screenshots.mode, 1);
    EXPECT_EQ(accessibleDescription(item("modeWindow")), u"Selected");
    EXPECT_EQ(accessibleDescription(item("modeArea")), u"");
}

TEST_F(RecorderViewTest, TheOptionsButtonExpandsTheOptions) {
    QQuickItem* button = item("optionsButton");
    EXPECT_EQ(accessibleDescription(button), u"Collapsed");
    // Its tip is what a press does.
    EXPECT_EQ(button->property("toolTipText").toString(), u"Show options");
    EXPECT_FALSE(shown(item("options")));
    qml.render(); // lays the column out
    const qreal collapsed = view->implicitHeight();
    EXPECT_EQ(collapsed, 88);
    // The screenshot tab's taller shortcut button does not make it jump.
    menu.setTab(1);
    qml.render();
    EXPECT_EQ(view->implicitHeight(), collapsed);
    menu.setTab(0);
    accessiblePress(button);
    EXPECT_TRUE(menu.settings());
    EXPECT_TRUE(shown(item("options")));
    EXPECT_EQ(accessibleDescription(button), u"Expanded");
    EXPECT_EQ(button->property("toolTipText").toString(), u"Hide options");
    qml.render();
    EXPECT_GT(view->implicitHeight(), collapsed + 100);
    accessiblePress(button);
    EXPECT_FALSE(menu.settings());
    qml.render();
    EXPECT_EQ(view->implicitHeight(), collapsed);
}

TEST_F(RecorderViewTest, TheCursorSwitchWritesOnlyChangesAndSwitchesLiveWhileRecording) {
    openOptions();
    QQuickItem* cursor = item("cursorSwitch");
    EXPECT_EQ(accessibleName(cursor), u"Show cursor");
    ASSERT_TRUE(recorder.cursor());
    // Writes the value the cursor already has, which must change nothing. The function belongs to
    // the QML view, so it is called by name with its arguments as QVariant.
    QMetaObject::invokeMethod(view, "liveWrite", Q_ARG(QVariant, QStringLiteral("cursor")),
                              Q_ARG(QVariant, 3), Q_ARG(QVariant, true));
    EXPECT_TRUE(recorder.cursor());
    accessiblePress(cursor);
    EXPECT_FALSE(recorder.cursor());
    // The switch reads its state back from the recorder, so both must agree after the press.
    EXPECT_FALSE(cursor->property("checked").toBool());

    enter("recording");
    // The start of the recording closed the options, so they are opened again to reach the switch.
    menu.setSettings(true);
    accessiblePress(cursor);
    EXPECT_FALSE(recorder.cursor()); // the recorder decides, live
    ASSERT_EQ(recorder.toggles.size(), 1);
    EXPECT_EQ(recorder.toggles.first(), CaptureInput::cursor);
}

TEST_F(RecorderViewTest, OptionsFollowTheTabAndTheRecording) {
    openOptions();
    EXPECT_EQ(text("optionsHeader"), u"Recording options");
    EXPECT_FALSE(shown(item("liveNote")));
    EXPECT_EQ(text("recordingNote"),
              u"Drawing tools use 60 fps for smoother motion. Inputs reset after saving.");
    // A picker is offered only for an input that is on, and both are off at first.
    EXPECT_FALSE(shown(item("micPicker")));
    EXPECT_FALSE(shown(item("cameraPicker")));
    accessiblePress(item("fps60"));
    EXPECT_EQ(recorder.fps(), 60);
    EXPECT_EQ(accessibleName(item("frameRate")), u"Frame rate");

    platform.setMicrophones({{QStringLiteral("alsa_input.usb"), QStringLiteral("USB Microphone")}});
    // The new device list reaches the recorder through the event loop, so it has to be waited for
    // before a device can be chosen by its ID.
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.mics().size() == 1; }));
    recorder.setMicrophone(true);
    EXPECT_TRUE(shown(item("micPicker")));
    EXPECT_EQ(accessibleName(item("micPicker")), u"Microphone");
    // With no ID chosen, the picker names the default. Once an ID is set, it shows the matching
    // name from the list, not the ID.
    EXPECT_EQ(accessibleDescription(item("micPicker")), u"Default microphone");
    recorder.setMicID(QStringLiteral("alsa_input.usb"));
    EXPECT_EQ(accessibleDescription(item("micPicker")), u"USB Microphone");
    recorder.setCamera(true);
    EXPECT_EQ(accessibleDescription(item("cameraPicker")), u"Default camera");

    enter("recording");
    menu.setSettings(true);
    EXPECT_TRUE(shown(item("liveNote")));
    EXPECT_EQ(text("recordingNote"), u"Source, devices, and frame rate stay fixed until you stop.");

    enter("idle");
    // Changing the tab is enough to swap the options, which stay open meanwhile.
    menu.setTab(1);
    EXPECT_EQ(text("optionsHeader"), u"Screenshot options");
    EXPECT_TRUE(shown(item("enableShortcutButton")));
    EXPECT_FALSE(shown(item("shortcutEnabled")));
    accessiblePress(item("enableShortcutButton"));
    EXPECT_EQ(screenshots.shortcutRequests, 1);
    // The button and the confirmation exclude each other, so exactly one of them shows before and
    // after this.
    screenshots.set(screenshots.shortcutReady, true);
    EXPECT_FALSE(shown(item("enableShortcutButton")));
    EXPECT_TRUE(shown(item("shortcutEnabled")));

    // The view only asks to quit and leaves the quitting to whoever listens.
    QSignalSpy quit(view, SIGNAL(quitRequested()));
    accessiblePress(item("quitButton"));
    EXPECT_EQ(quit.size(), 1);
}

TEST_F(RecorderViewTest, TheLoginOptionWritesTheAutostartEntryAndReadsTheDiskBack) {
    QTemporaryDir folder;
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    const QByteArray savedDirs = qgetenv("XDG_CONFIG_DIRS");
    // Both the user's and the system's configuration folders point into the temporary folder, so
    // entries on the machine neither count nor change. The old values are put back at the end
    // because the environment is shared by the whole process.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.path() + "/config"));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(folder.path() + "/system"));
    const QString entry = folder.path() + "/config/autostart/quillet.desktop";
    const QString systemEntry = folder.path() + "/system/autostart/quillet.desktop";
    // Ends the test before anything is written if the redirection did not work, so the user's real
    // autostart entry is not touched.
    ASSERT_EQ(StartAtLogin::entryPath(), entry);
    auto write = [](const QString& path, const QByteArray& text) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    // The option reads the disk when the options open, so changes made behind its back show only
    // after closing and opening them.
    auto reopen = [this] {
        menu.setSettings(false);
        menu.setSettings(true);
    };

    openOptions();
    QQuickItem* option = item("startAtLoginSwitch");
    EXPECT_EQ(accessibleName(option), u"Start Quillet when you log in");
    EXPECT_FALSE(option->property("checked").toBool());

    accessiblePress(option);
    EXPECT_TRUE(option->property("checked").toBool());
    QFile written(entry);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray contents = written.readAll();
    // The group header has to come first, and the Exec line has to name the very program that is
    // running.
    EXPECT_TRUE(contents.startsWith("[Desktop Entry]\n")) << contents.constData();
    EXPECT_TRUE(contents.contains(
        "\nExec=" + QFile::encodeName(QCoreApplication::applicationFilePath()) + "\n"))
        << contents.constData();
    EXPECT_FALSE(shown(item("startAtLoginError")));

    // On the screenshot tab too; what another program did shows when the
    // options open again.
    menu.setTab(1);
    EXPECT_TRUE(shown(option));
    QFile::remove(entry);
    reopen();
    EXPECT_FALSE(option->property("checked").toBool());
    // An entry marked Hidden=true counts as absent by the desktop rules, so a file that exists
    // still means off.
    write(entry, "[Desktop Entry]\nType=Application\nName=Quillet\nExec=quillet\nHidden=true\n");
    reopen();
    EXPECT_FALSE(option->property("checked").toBool());

    // The system's entry starts Quillet unless the user's hides it.
    QFile::remove(entry);
    write(systemEntry, StartAtLogin::entryText("/usr/bin/quillet"));
    reopen();
    EXPECT_TRUE(option->property("checked").toBool());
    // The system's file is not the user's to delete, so switching off leaves it in place and
    // writes a user entry that hides it.
    accessiblePress(option);
    EXPECT_FALSE(option->property("checked").toBool());
    EXPECT_TRUE(QFileInfo::exists(systemEntry));
    EXPECT_FALSE(StartAtLogin::startsAtLogin(entry));
    // Switching on again has to undo that hiding entry, not just rely on the system's file being
    // there.
    accessiblePress(option);
    EXPECT_TRUE(option->property("checked").toBool());
    QFile::remove(systemEntry);

    // A change that cannot reach the disk says why and changes nothing.
    QDir(folder.path() + "/config/autostart").removeRecursively();
    // A plain file in place of the folder makes the write fail for any user, even one whom file
    // permissions would not stop.
    write(folder.path() + "/config/autostart", "a file where the folder should be");
    reopen();
    accessiblePress(option);
    // The switch must show what is on the disk, not what was pressed.
    EXPECT_FALSE(option->property("checked").toBool());
    EXPECT_TRUE(shown(item("startAtLoginError")));
    EXPECT_TRUE(text("startAtLoginError").contains(folder.path() + "/config/autostart"))
        << text("startAtLoginError").toStdString();

    qputenv("XDG_CONFIG_HOME", savedConfig);
    qputenv("XDG_CONFIG_DIRS", savedDirs);
}

// A path with a space is put in quotes. A percent sign is doubled, because a single one starts a
// field code in Exec. A dollar sign needs quotes and a backslash, and that backslash is doubled
// again by the escaping of string values, so the file holds two of them before the sign.
TEST(StartAtLogin, TheEntryStartsThisProgramWhereverItLies) {
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/local/bin/quillet", "Exec=/usr/local/bin/quillet\n"},
        {"/opt/My Apps/quillet", "Exec=\"/opt/My Apps/quillet\"\n"},
        {"/tmp/100%/quillet", "Exec=/tmp/100%%/quillet\n"},
        {"/tmp/a$b/quillet", "Exec=\"/tmp/a\\\\$b/quillet\"\n"},
    };
    for (const auto& [program, exec] : cases) {
        const QByteArray text = StartAtLogin::entryText(QString::fromUtf8(program));
        EXPECT_TRUE(text.contains(exec)) << program << "\n" << text.constData();
        // The newline in front makes sure that the key starts a line of its own and is not the
        // tail of another value.
        EXPECT_TRUE(text.contains("\nType=Application\n"));
        EXPECT_TRUE(text.contains("\nName=Quillet\n"));
    }
}
