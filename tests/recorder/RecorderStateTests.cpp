#include "RecorderFixture.h"
#include "presentation/PresentationSession.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <sys/stat.h>
#include <thread>

namespace quillet::test {
namespace {

// The status while the picker is up. It is also what stays behind after a cancelled picker.
const QString pickerText = QStringLiteral("Choose a screen or window in the picker…");

// Filled by position like the finishing cases. The script is also given the Movies folder, so that
// a row can put something in the way there.
struct SetUpCase {
    const char* name;
    std::function<void(ScriptedCapturePlatform&, Recorder&, const QString& movies)> script;
    // How the picker ends: a filter for a choice, an Error for a failure, or Cancel.
    ScriptedPicker::Answer answer;
    // Null: no error expected. Compared as a prefix when `prefixOnly`.
    QString error;
    // For a message that goes on with a path, which differs in each run.
    bool prefixOnly = false;
    // Whether the set-up got as far as creating the working folder (which
    // it then removes, as nothing was recorded into it).
    bool folderMade = false;
};

// The table below copies this, as well as the text of `diskFull`, while globals are being set up,
// so both must stay defined above it.
const ContentFilter display = displayFilterFor(QRectF(0, 0, 1280, 720));
const auto noScript = [](ScriptedCapturePlatform&, Recorder&, const QString&) {};
// The step is captured by value because the returned script outlives this call.
const auto failStream = [](StreamStep step) {
    return [step](ScriptedCapturePlatform& p, Recorder&, const QString&) { p.failStreamAt = step; };
};
// Replaces the writer's whole script, and fields a row does not name keep their defaults. With
// `failStart` alone there is no error of the writer's own and the recorder's general text is
// expected; with `ownError` added, that text wins.
const auto writerScript = [](FileWriterScript script) {
    return
        [script](ScriptedCapturePlatform& p, Recorder&, const QString&) { p.fileWriter = script; };
};
const Error diskFull(QStringLiteral("Writer"), 28, QStringLiteral("No space left on device."));

// Roughly in the order of the set-up: picker, permissions, folder, drawing tools, writer, stream.
// From the drawing tools on, the working folder already exists, so `folderMade` is true from there
// to the end.
const SetUpCase setUpCases[] = {
    {"PickerCancelled", noScript, ScriptedPicker::Cancel{}, QString()},
    {"PickerFails", noScript,
     Error(QStringLiteral("Picker"), 1,
           QStringLiteral("The pointer is grabbed by another program.")),
     QStringLiteral("Could not open capture picker: The pointer is grabbed by another program.")},
    {"MicrophoneRefused",
     [](ScriptedCapturePlatform& p, Recorder& r, const QString&) {
         // The microphone starts switched off, and a start asks no permission for an input that is
         // off. Without this line the refusal would never be met.
         r.setMicrophone(true);
         p.access[MediaType::audio] = false;
     },
     display, QStringLiteral("Microphone permission was denied.")},
    // Nobody refused anything: the error says what is missing instead.
    {"NoSoundServer",
     [](ScriptedCapturePlatform& p, Recorder& r, const QString&) {
         r.setMicrophone(true);
         p.accessError = Error(QStringLiteral("PulseAudio"), 1,
                               QStringLiteral("No sound server is running, so there is no "
                                              "microphone to record."));
     },
     display, QStringLiteral("No sound server is running, so there is no microphone to record.")},
    {"CameraRefused",
     [](ScriptedCapturePlatform& p, Recorder& r, const QString&) {
         r.setCamera(true);
         p.access[MediaType::video] = false;
     },
     display, QStringLiteral("Camera permission was denied.")},
    {"FolderNotCreatable",
     [](ScriptedCapturePlatform&, Recorder&, const QString& movies) {
         // A file where the Quillet folder belongs.
         QDir().mkpath(movies);
         // A plain file under the name Quillet keeps a folder of that name from being made. The
         // test removes it again before its second start.
         QFile blocker(movies + "/Quillet");
         ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
     },
     display, QStringLiteral("Could not create the folder “"), true},
    {"PresentationWithoutCompositing",
     [](ScriptedCapturePlatform& p, Recorder& r, const QString&) {
         // Both settings are needed: the missing support matters at the start only if the drawing
         // tools are switched on.
         p.drawingTools = false;
         r.setPresentation(true);
     },
     display,
     QStringLiteral(
         "Presentation tools require a compositing window manager. Turn off Drawing tools to "
         "record normally."),
     false, true},
    {"FileWriterNotCreated", writerScript({.failCreate = true, .ownError = diskFull}), display,
     diskFull.description(), false, true},
    {"FileWriterRefusesTracks", writerScript({.refuseInputs = true}), display,
     QStringLiteral("Could not configure recording tracks."), false, true},
    {"FileWriterDoesNotStart", writerScript({.failStart = true}), display,
     QStringLiteral("Could not start the recording file."), false, true},
    {"FileWriterDoesNotStartWithItsOwnError",
     writerScript({.failStart = true, .ownError = diskFull}), display, diskFull.description(),
     false, true},
    {"StreamNotCreated", failStream(StreamStep::create), display,
     QStringLiteral("The capture stream failed."), false, true},
    {"ScreenOutputRefused", failStream(StreamStep::addScreenOutput), display,
     QStringLiteral("The capture stream failed."), false, true},
    {"AudioOutputRefused", failStream(StreamStep::addAudioOutput), display,
     QStringLiteral("The capture stream failed."), false, true},
    {"MicrophoneOutputRefused", failStream(StreamStep::addMicrophoneOutput), display,
     QStringLiteral("The capture stream failed."), false, true},
    {"StreamDoesNotStart", failStream(StreamStep::start), display,
     QStringLiteral("The capture stream failed."), false, true},
};

// GoogleTest builds a new fixture for each row, so the rows share neither a home folder nor a
// recorder.
class SetUpFailure : public RecorderFixture, public ::testing::WithParamInterface<SetUpCase> {};

// Every way the set-up can end before recording returns to Idle with the
// error, releases every capture object and leaves no working folder.
TEST_P(SetUpFailure, ReturnsToIdleLeavingNoFolder) {
    const SetUpCase& c = GetParam();
    c.script(platform, *recorder, movies());
    startWith(c.answer);

    if (c.error.isNull()) {
        EXPECT_TRUE(recorder->error().isNull()) << recorder->error().toStdString();
        EXPECT_EQ(recorder->status(), pickerText);
    } else if (c.prefixOnly) {
        EXPECT_TRUE(recorder->error().startsWith(c.error)) << recorder->error().toStdString();
    } else {
        EXPECT_EQ(recorder->error(), c.error);
    }
    EXPECT_FALSE(recorder->busy());
    EXPECT_FALSE(recorder->recording());
    EXPECT_FALSE(recorder->pickerPending());
    EXPECT_FALSE(recorder->hasStream());
    EXPECT_FALSE(recorder->hasMovieWriter());
    EXPECT_FALSE(recorder->hasIndicator());
    EXPECT_FALSE(platform.scriptedPicker().isActive());
    // The writer lets its file go on its own queue, just after the flow ends.
    EXPECT_TRUE(waitUntil([this] { return platform.liveFileWriters() == 0; }));
    EXPECT_EQ(platform.liveStreams(), 0);
    EXPECT_EQ(indicators, 0);
    EXPECT_FALSE(recorder->directory());
    if (c.folderMade) {
        EXPECT_TRUE(QFileInfo(unfinished()).isDir());
    }
    EXPECT_TRUE(QDir(unfinished()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty())
        << QDir(unfinished())
               .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
               .join(' ')
               .toStdString();

    // Idle means a new start works.
    platform.failStreamAt.reset();
    platform.accessError.reset();
    platform.fileWriter = {};
    platform.access = {{MediaType::audio, true}, {MediaType::video, true}};
    platform.drawingTools = true;
    QFile::remove(movies() + "/Quillet");
    startWith(display);
    EXPECT_TRUE(recorder->recording()) << recorder->error().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Recorder, SetUpFailure, ::testing::ValuesIn(setUpCases),
                         [](const auto& info) { return std::string(info.param.name); });

using MissingDevices = RecorderFixture;

// An input whose device is known to be missing is said before the picker
// opens, with what to do about it; nothing is created.
TEST_F(MissingDevices, AreSaidBeforeThePicker) {
    const CaptureDevice camera{QStringLiteral("usb-cam"), QStringLiteral("Desk camera")};
    struct Case {
        const char* name;
        bool systemAudio, microphone, camera;
        // What goes missing once the inputs are on.
        bool soundServer, cameraConnected;
        QString error;
    } cases[] = {
        {"system sound without a sound server", true, false, false, false, true,
         "No sound server is running, so there is no system sound to record. Turn System sound "
         "off to record without it."},
        {"the microphone without a sound server", false, true, false, false, true,
         "No sound server is running, so there is no microphone to record. Turn Microphone off "
         "to record without it."},
        {"both without a sound server", true, true, false, false, true,
         "No sound server is running, so there is no system sound or microphone to record. Turn "
         "System sound and Microphone off to record without them."},
        {"a camera unplugged", false, false, true, true, false,
         "No camera is connected. Turn Camera off to record without it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform.setSoundServer(true);
        platform.setCameras({camera});
        ASSERT_TRUE(waitUntil([&] {
            return recorder->systemAudioUnavailable().isEmpty() &&
                   recorder->cameraUnavailable().isEmpty();
        }));
        recorder->setSystemAudio(c.systemAudio);
        recorder->setMicrophone(c.microphone);
        recorder->setCamera(c.camera);
        platform.setSoundServer(c.soundServer);
        platform.setCameras(c.cameraConnected ? std::vector{camera} : std::vector<CaptureDevice>{});
        ASSERT_TRUE(waitUntil([&] { return !recorder->missingInputs().isEmpty(); }));
        const int presented = platform.scriptedPicker().presentations();
        runTask(recorder->start());
        EXPECT_EQ(recorder->error(), c.error);
        EXPECT_FALSE(recorder->busy());
        EXPECT_EQ(platform.scriptedPicker().presentations(), presented);
        EXPECT_FALSE(QFileInfo::exists(unfinished()));
        // The switches stay as the user set them: the user decides.
        EXPECT_EQ(recorder->systemAudio(), c.systemAudio);
        EXPECT_EQ(recorder->microphone(), c.microphone);
        EXPECT_EQ(recorder->camera(), c.camera);
    }
}

// A device input switched on while its device is known to be missing goes
// off again at once, saying why; at launch an input that is on stays as it
// is and only shows why it cannot be had.
TEST_F(MissingDevices, SwitchedOnGoOffAgainSayingWhy) {
    platform.setSoundServer(false);
    ASSERT_TRUE(waitUntil([&] { return !recorder->systemAudioUnavailable().isEmpty(); }));
    EXPECT_TRUE(recorder->systemAudio());
    EXPECT_EQ(recorder->systemAudioUnavailable(), u"No sound server is running.");
    EXPECT_TRUE(recorder->error().isNull());
    recorder->setMicrophone(true);
    EXPECT_FALSE(recorder->microphone());
    EXPECT_EQ(recorder->error(), u"No sound server is running.");
    recorder->setCamera(true);
    EXPECT_FALSE(recorder->camera());
    EXPECT_EQ(recorder->error(), u"No camera is connected.");
}

using RecorderState = RecorderFixture;

// Other tests lean on these values, such as the {true, false, true} of the live switches and the
// 30 frames per second that a reset returns to.
TEST_F(RecorderState, StartsWithTheDefaults) {
    EXPECT_TRUE(recorder->captureDisplay());
    EXPECT_FALSE(recorder->changingControls());
    EXPECT_FALSE(recorder->presentation());
    EXPECT_TRUE(recorder->systemAudio());
    EXPECT_FALSE(recorder->microphone());
    EXPECT_FALSE(recorder->camera());
    EXPECT_TRUE(recorder->cursor());
    EXPECT_EQ(recorder->fps(), 30);
    EXPECT_TRUE(recorder->micID().isEmpty());
    EXPECT_TRUE(recorder->cameraID().isEmpty());
    EXPECT_FALSE(recorder->busy());
    EXPECT_FALSE(recorder->recording());
    EXPECT_EQ(recorder->status(), "Preparing…");
    EXPECT_TRUE(recorder->error().isNull());
    EXPECT_EQ(recorder->elapsed(), "00:00");
    EXPECT_TRUE(recorder->lastSaved().isEmpty());
}

TEST_F(RecorderState, StartPresentsThePickerOnceWhileItIsUp) {
    // Chooses the picker's mode: with the display switch off, a single window is the one thing
    // offered.
    recorder->setCaptureDisplay(false);
    // start() awaits the picker's answer, so it is left running.
    recorder->startTask();
    // Can be run to its end because a start while the recorder is busy returns without touching
    // the picker.
    runTask(recorder->start());
    ScriptedPicker& picker = platform.scriptedPicker();
    EXPECT_EQ(picker.presentations(), 1);
    EXPECT_EQ(picker.presentedStyle(), PickerMode::singleWindow);
    EXPECT_EQ(picker.configuration().allowedModes,
              std::vector<PickerMode>{PickerMode::singleWindow});
    EXPECT_FALSE(picker.configuration().allowsChangingSelectedContent);
    EXPECT_TRUE(picker.isActive());
    // One observer after two starts; a second one would receive the same answer twice.
    EXPECT_EQ(picker.observerCount(), 1);
    EXPECT_TRUE(recorder->busy());
    EXPECT_TRUE(recorder->pickerPending());
    EXPECT_EQ(recorder->status(), pickerText);

    // Stop cannot end the picker; only its own cancel does.
    runTask(recorder->stop());
    // Still busy: with the picker up there is no recording for stop() to finish.
    EXPECT_TRUE(recorder->busy());
    picker.cancel();
    ASSERT_TRUE(waitUntil([this] { return !recorder->busy(); }));
    EXPECT_TRUE(recorder->error().isNull());

    // The answer ends the presentation's listening; a second start listens
    // once, not twice.
    EXPECT_EQ(picker.observerCount(), 0);
    recorder->startTask();
    // Checked without running the event loop, so startTask() must have presented the picker before
    // it returns.
    EXPECT_EQ(picker.observerCount(), 1);
    picker.cancel();
    ASSERT_TRUE(waitUntil([this] { return !recorder->busy(); }));
}

TEST_F(RecorderState, ALaterPickerAnswerIsIgnored) {
    startWith(display);
    ASSERT_TRUE(recorder->recording());
    // The picker stays active during a recording, so a late choice or cancel can still arrive.
    // Neither may make a second stream or end the running one.
    platform.scriptedPicker().deliver(windowFilterFor(QRectF(0, 0, 100, 100)));
    platform.scriptedPicker().cancel();
    // Gives an answer that travels as a posted event the chance to do harm before the checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(platform.streamsMade(), 1);
    EXPECT_TRUE(recorder->recording());
    EXPECT_TRUE(recorder->busy());
}

TEST_F(RecorderState, ARunningRecordingHasItsPartsInPlace) {
    startWith(display);
    ASSERT_TRUE(recorder->recording());
    EXPECT_TRUE(recorder->busy());
    // No frame has arrived yet, so the status is still the one from before the start.
    EXPECT_EQ(recorder->status(), "Preparing…");
    EXPECT_TRUE(recorder->error().isNull());
    EXPECT_EQ(indicators, 1);
    EXPECT_TRUE(recorder->hasIndicator());
    EXPECT_TRUE(platform.scriptedPicker().isActive());
    EXPECT_TRUE(platform.stream()->running());
    EXPECT_FALSE(recorder->captureStarted());
    // The clock is set from the first frame and is empty until then.
    EXPECT_FALSE(recorder->annotationClock());
    EXPECT_TRUE(QFileInfo(screenMovie()).isFile());
    // The folder is named by a UUID in capitals and without braces; the repeated group covers the
    // three middle blocks of four digits.
    const QRegularExpression upperUuid("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$");
    EXPECT_TRUE(upperUuid.match(QFileInfo(*recorder->directory()).fileName()).hasMatch())
        << recorder->directory()->toStdString();
}

// The fields up to `micID` go in, the rest is what must come out.
struct ConfigurationCase {
    const char* name;
    // Its kind also sets the recorder's display switch, so that the answer fits what the picker
    // was asked for.
    ContentFilter filter;
    bool drawingTools;
    int fps;
    bool cursor, systemAudio, microphone;
    QString micID;
    // Expected.
    int width, height;
    // The picked area as it was, fractions included, while `width` and `height` are scaled, cut to
    // whole numbers and made even.
    QRectF captureRect;
    // True where the recorder swaps the picker's display filter for its own. It needs the drawing
    // tools to be available; without them the picker's filter stays in use.
    bool rebuiltDisplayFilter;
};

// In the first row the height goes 300.25 x 2 = 600.5, then 600, which is already even. In the
// second, 641 x 479 without a scale loses one on each side and gives 640 x 478. In the third, 2560
// x 1440 at 1.5 gives 3840 x 2160 with nothing to cut.
const ConfigurationCase configurationCases[] = {
    // 400.75 x 2 = 801.5 truncates to 801, then down to the even 800.
    {"HalfPointWindowOnDoubleScale", windowFilterFor(QRectF(10, 20, 400.75, 300.25), 2.0), true, 60,
     false, false, true, QString(), 800, 600, QRectF(10, 20, 400.75, 300.25), false},
    {"OddWindowWithAChosenMicrophone", windowFilterFor(QRectF(0, 0, 641, 479)), true, 30, true,
     true, true, QStringLiteral("alsa_input.usb-mic"), 640, 478, QRectF(0, 0, 641, 479), false},
    {"DisplayRecordsEveryWindow", displayFilterFor(QRectF(1920, 0, 2560, 1440), 1.5), true, 30,
     true, true, false, QString(), 3840, 2160, QRectF(1920, 0, 2560, 1440), true},
    {"DisplayWithoutCompositingKeepsThePickersFilter", displayFilterFor(QRectF(0, 0, 1366, 768)),
     false, 30, true, true, false, QString(), 1366, 768, QRectF(0, 0, 1366, 768), false},
};

class StreamConfigurationTable : public RecorderFixture,
                                 public ::testing::WithParamInterface<ConfigurationCase> {};

TEST_P(StreamConfigurationTable, FollowsTheSwitchesAndThePickersSize) {
    const ConfigurationCase& c = GetParam();
    // Set before the start, as it decides which display filter the stream is made with.
    platform.drawingTools = c.drawingTools;
    recorder->setCaptureDisplay(c.filter.kind == ContentFilter::Kind::display);
    recorder->setFps(c.fps);
    recorder->setCursor(c.cursor);
    recorder->setSystemAudio(c.systemAudio);
    recorder->setMicrophone(c.microphone);
    recorder->setMicID(c.micID);
    startWith(c.filter);
    ASSERT_TRUE(recorder->recording()) << recorder->error().toStdString();

    const StreamConfiguration& s = platform.stream()->configuration();
    EXPECT_EQ(s.width, c.width);
    EXPECT_EQ(s.height, c.height);
    // The shortest time between two frames is one over the rate: 1/60 of a second for the first
    // row, 1/30 for the others.
    EXPECT_EQ(s.minimumFrameInterval, MediaTime(1, c.fps));
    EXPECT_EQ(s.showsCursor, c.cursor);
    EXPECT_TRUE(s.ignoreShadowsSingleWindow);
    EXPECT_FALSE(s.includeChildWindows);
    EXPECT_EQ(s.capturesAudio, c.systemAudio);
    EXPECT_FALSE(s.excludesCurrentProcessAudio);
    EXPECT_EQ(s.captureMicrophone, c.microphone);
    if (c.micID.isEmpty()) {
        // No chosen microphone has to reach the stream as an unset value, not as an empty name.
        EXPECT_FALSE(s.microphoneCaptureDeviceID.has_value());
    } else {
        EXPECT_EQ(s.microphoneCaptureDeviceID, c.micID);
    }
    // The recorder keeps its own copy for later switches, so it must agree with the stream from
    // the beginning.
    EXPECT_EQ(recorder->streamConfiguration(), s);
    EXPECT_EQ(recorder->captureRect(), c.captureRect);
    EXPECT_EQ(recorder->recordingDisplay(), c.filter.kind == ContentFilter::Kind::display);
    // The display filter made for recording leaves no window out; the
    // picker's own leaves ours out.
    EXPECT_EQ(platform.stream()->filter().excludesNoWindows,
              c.rebuiltDisplayFilter || c.filter.kind == ContentFilter::Kind::window);
}

INSTANTIATE_TEST_SUITE_P(Recorder, StreamConfigurationTable,
                         ::testing::ValuesIn(configurationCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecorderState, WriterReportsTheFirstFrameAndTheCapturedArea) {
    startWith(windowFilterFor(QRectF(100, 100, 640, 480)));
    ASSERT_TRUE(recorder->recording());
    // Dated three seconds back, so that the stop has a known least media time without the test
    // having to wait.
    const double first = HostClock::now() - 3.0;
    // Same size as the picked window but at another place, as if the window had been moved before
    // the first frame.
    const QRectF moved(300, 200, 640, 480);
    platform.stream()->deliverFrame(first, FrameStatus::complete, moved);
    platform.stream()->drain();
    ASSERT_TRUE(waitUntil([this] { return recorder->captureStarted(); }));
    ASSERT_TRUE(recorder->annotationClock());
    // The clock must take the frame's own time, not the time at which the report arrived.
    EXPECT_NEAR(recorder->annotationClock()->hostStart, first, 1e-6);
    // The movie begins with its first frame, so that frame sits at media time zero.
    EXPECT_EQ(recorder->annotationClock()->mediaStart, 0);
    // Waited for on its own, since the new area need not arrive together with the report of the
    // first frame.
    ASSERT_TRUE(waitUntil([&] { return recorder->captureRect() == moved; }));
    EXPECT_EQ(recorder->presenter().geometry(), moved);

    // The stop's media time is measured from the first frame.
    answer = [](const SaveLocationRequest&) { return std::nullopt; };
    runTask(recorder->stop());
    ASSERT_TRUE(recorder->cameraClipEnd());
    // With a first frame at 100.0 and a stop at 103.5 the clip would end at 3.5.
    EXPECT_NEAR(*recorder->cameraClipEnd(), *recorder->recordingStopHostTime() - first, 1e-6);
    EXPECT_GE(*recorder->cameraClipEnd(), 3.0);
}

// The host time of the stop is kept either way, but without a first frame there is nothing to
// measure it from, so the media time stays unset.
TEST_F(RecorderState, StopBeforeAnyFrameHasNoMediaTime) {
    startWith(display);
    runTask(recorder->stop());
    EXPECT_FALSE(recorder->cameraClipEnd());
    EXPECT_TRUE(recorder->recordingStopHostTime());
    EXPECT_FALSE(recorder->busy());
}

// What a recording keeps while it waits to be saved is the user's alone,
// whatever their umask lets others read.
TEST_F(RecorderState, TheWorkingFolderAndItsFilesArePrivate) {
    const mode_t before = ::umask(022);
    startRecording();
    ::umask(before);
    const QString folder = *recorder->directory();
    auto mode = [](const QString& path) {
        struct stat info {};
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777
                                                                        : 01000u;
    };
    EXPECT_EQ(mode(movies() + "/Quillet"), 0700u);
    EXPECT_EQ(mode(unfinished()), 0700u);
    EXPECT_EQ(mode(folder), 0700u);
    EXPECT_EQ(mode(folder + "/Recording.json"), 0600u);
    runTask(recorder->stop());
}

TEST_F(RecorderState, AStreamThatStopsByItselfIsFinished) {
    startRecording();
    // No stop() is called: the stream's own end has to run the same finish, with one dialog, and
    // bring the recorder back to idle.
    platform.stream()->stopWithError(
        Error(QStringLiteral("Capture"), 2, QStringLiteral("The captured window was closed.")));
    ASSERT_TRUE(waitUntil([this] { return !recorder->busy(); }));
    EXPECT_FALSE(recorder->recording());
    EXPECT_EQ(prompts.size(), 1u);
    EXPECT_EQ(indicators, 0);
}

TEST_F(RecorderState, ElapsedTextHasUncappedMinutes) {
    // There is no hour field: 75 * 60 + 3 seconds read "75:03" and 6000 seconds "100:00", with the
    // minutes growing a digit. A negative count is shown as zero.
    const std::pair<int64_t, const char*> cases[] = {{0, "00:00"},         {59, "00:59"},
                                                     {61, "01:01"},        {75 * 60 + 3, "75:03"},
                                                     {100 * 60, "100:00"}, {-1, "00:00"}};
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(Recorder::elapsedText(seconds), text) << seconds;
    }
}

TEST_F(RecorderState, FailureIsTheRecordersOwnError) {
    const Error e = Recorder::failure(QStringLiteral("Anything at all."));
    EXPECT_EQ(e.domain(), "Quillet");
    EXPECT_EQ(e.code(), 1);
    EXPECT_EQ(e.description(), "Anything at all.");
}

TEST_F(RecorderState, ResetAfterSaveReturnsToTheLaunchValues) {
    recorder->setPresentation(true);
    recorder->setSystemAudio(false);
    recorder->setCursor(false);
    recorder->setMicrophone(true);
    recorder->setCamera(true);
    recorder->setMicID("mic");
    recorder->setCameraID("cam");
    recorder->setFps(60);
    recorder->setCaptureDisplay(false);
    startWith(ScriptedPicker::Cancel{});
    recorder->resetAfterSave();
    EXPECT_FALSE(recorder->presentation());
    EXPECT_FALSE(recorder->camera());
    EXPECT_FALSE(recorder->microphone());
    const Recorder launched(platform);
    EXPECT_EQ(recorder->systemAudio(), launched.systemAudio());
    EXPECT_TRUE(recorder->systemAudio());
    EXPECT_EQ(recorder->cursor(), launched.cursor());
    EXPECT_TRUE(recorder->cursor());
    EXPECT_TRUE(recorder->micID().isEmpty());
    EXPECT_TRUE(recorder->cameraID().isEmpty());
    EXPECT_EQ(recorder->fps(), 30);
    EXPECT_TRUE(recorder->captureDisplay());
    EXPECT_TRUE(recorder->error().isNull());
}

TEST_F(RecorderState, OpenPrivacyAndDeviceLists) {
    recorder->openPrivacy(QStringLiteral("Camera"));
    EXPECT_EQ(platform.privacyPanes(), QStringList{"Camera"});
    EXPECT_TRUE(recorder->notice().isEmpty());
    // Where the desktop has no such settings, the press is not lost in silence.
    platform.privacySettings = false;
    recorder->openPrivacy(QStringLiteral("Microphone"));
    EXPECT_EQ(recorder->notice(), u"This desktop has no microphone permission to grant: Quillet "
                                  u"can use any microphone the sound server offers.");
    EXPECT_TRUE(recorder->error().isNull());
    // The lists are read off the main thread and follow devices that come
    // and go.
    QSignalSpy changed(recorder.get(), &Recorder::devicesChanged);
    platform.setMicrophones({{"alsa_input.a", "Headset"}, {"alsa_input.b", "Desk"}});
    ASSERT_TRUE(waitUntil([&] { return recorder->mics().size() == 2; }));
    const QVariantList mics = recorder->mics();
    EXPECT_EQ(mics[1].toMap()["id"], "alsa_input.b");
    EXPECT_EQ(mics[1].toMap()["name"], "Desk");
    platform.setCameras({{"usb-cam", "Desk camera"}});
    ASSERT_TRUE(waitUntil([&] { return recorder->cameras().size() == 1; }));
    platform.setMicrophones({});
    ASSERT_TRUE(waitUntil([&] { return recorder->mics().isEmpty(); }));
    EXPECT_GE(changed.size(), 3);
    for (std::thread::id reader : platform.deviceReaders()) {
        EXPECT_NE(reader, std::this_thread::get_id());
    }
}

// A device list that throws something other than our own Error reaches the
// recorder's error with its text; the next change of devices reads again.
TEST_F(RecorderState, ADeviceListThatThrowsIsToldAndReadAgainLater) {
    platform.deviceListFault = "the sound server hung up";
    platform.setMicrophones({{"alsa_input.a", "Headset"}});
    ASSERT_TRUE(waitUntil([&] { return !recorder->error().isEmpty(); }));
    EXPECT_EQ(recorder->error(),
              "Could not read the list of microphones and cameras: the sound server hung up");
    EXPECT_TRUE(recorder->mics().isEmpty());
    platform.deviceListFault.reset();
    platform.setMicrophones({{"alsa_input.a", "Headset"}, {"alsa_input.b", "Desk"}});
    EXPECT_TRUE(waitUntil([&] { return recorder->mics().size() == 2; }));
}

// The rate becomes the lower part of the frame interval 1/fps, where zero or a negative number has
// no meaning. Such a value is dropped and the earlier one stays.
TEST_F(RecorderState, FrameRatesBelowOneAreIgnored) {
    recorder->setFps(0);
    recorder->setFps(-30);
    EXPECT_EQ(recorder->fps(), 30);
}

} // namespace
} // namespace quillet::test
