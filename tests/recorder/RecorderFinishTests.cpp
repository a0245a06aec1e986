#include "RecorderFixture.h"

#include <QRegularExpression>

namespace quillet::test {
namespace {

// Where the scripted dialog answers, given the working folder.
using Target = std::function<std::optional<QString>(const QString& folder, const QString& movies)>;

// What lastSaved() must name at the end: an empty text, the working folder, the Screen.mp4 in it,
// or the path the dialog answered with.
enum class Saved { nothing, workingFolder, screenMovie, target };

struct FinishCase {
    const char* name;
    std::function<void(ScriptedCapturePlatform&, Recorder&)> script;
    // No first frame reaches the writer.
    bool noFrames = false;
    Target target;
    // The error: null for none; otherwise compared whole, with "<suffix>"
    // standing for " Original files are kept in <folder>." and "*" at the
    // end for any rest.
    QString error;
    bool dialogShown = false;
    Saved lastSaved = Saved::nothing;
    bool folderKept = true;
    bool saved = false;
    // The neutral notice, with the kept working folder: null for none.
    QString notice;
};

const auto noScript = [](ScriptedCapturePlatform&, Recorder&) {};
// Also fills the rows where no dialog may open; there the prompt count catches an unexpected one.
const Target cancel = [](const QString&, const QString&) { return std::nullopt; };
// A file beside or inside the working folder; its folder is made first, as
// the dialog only offers folders that exist.
const auto into = [](QString relative, bool insideFolder) -> Target {
    // Captured by value, because the returned function is called long after into() has ended.
    return [relative, insideFolder](const QString& folder,
                                    const QString& movies) -> std::optional<QString> {
        // No separator is added, so `relative` can extend the folder's own name: "-copy/Named.mp4"
        // with insideFolder gives "<folder>-copy/Named.mp4", a sibling that shares the folder's
        // path as a text prefix.
        const QString target = (insideFolder ? folder : movies) + relative;
        QDir().mkpath(QFileInfo(target).absolutePath());
        return target;
    };
};
// Unlike into(), this leaves the folder unmade, so the copy has nowhere to go and fails.
const Target missingFolder = [](const QString&, const QString& movies) -> std::optional<QString> {
    return movies + "/No such folder/Named.mp4";
};
const Error diskFull(QStringLiteral("Writer"), 28, QStringLiteral("No space left on device."));

const FinishCase finishCases[] = {
    {"WriterCannotFinish",
     [](ScriptedCapturePlatform& p, Recorder&) {
         p.fileWriter.failFinish = true;
         p.fileWriter.ownError = diskFull;
     },
     false, cancel, "No space left on device.<suffix>", false, Saved::workingFolder},
    {"NoVideoFrames", noScript, true, cancel, "The recording contains no video frames.<suffix>",
     false, Saved::workingFolder},
    {"DurationUnreadable",
     [](ScriptedCapturePlatform& p, Recorder&) {
         p.durationError =
             Error(QStringLiteral("Media"), 1, QStringLiteral("The movie could not be read."));
     },
     false, cancel, "The movie could not be read.<suffix>", false, Saved::workingFolder},
    {"DurationZero", [](ScriptedCapturePlatform& p, Recorder&) { p.duration = 0; }, false, cancel,
     "The recording did not contain any video frames.<suffix>", false, Saved::workingFolder},
    {"DurationNotANumber", [](ScriptedCapturePlatform& p, Recorder&) { p.duration = std::nan(""); },
     false, cancel, "The recording did not contain any video frames.<suffix>", false,
     Saved::workingFolder},
    // The user's own choice: no error, a notice whose Finish… takes it up.
    {"DialogCancelled", noScript, false, cancel, QString(), true, Saved::screenMovie, true, false,
     "Recording kept in Videos/Quillet/Unfinished. Use Finish… to name and save it."},
    {"CopyFails", noScript, false, missingFolder, "Could not save the recording to “*", true,
     Saved::workingFolder},
    {"SavedOutside", noScript, false, into("/Named.mp4", false), QString(), true, Saved::target,
     false, true},
    {"SavedInsideTheWorkingFolder", noScript, false, into("/Named.mp4", true), QString(), true,
     Saved::target, true, true},
    {"SavedInASiblingNamedLikeIt", noScript, false, into("-copy/Named.mp4", true), QString(), true,
     Saved::target, false, true},
    {"SavedThroughALinkIntoTheWorkingFolder", noScript, false,
     [](const QString& folder, const QString& movies) -> std::optional<QString> {
         QFile::link(folder, movies + "/Linked");
         return movies + "/Linked/Named.mp4";
     },
     QString(), true, Saved::target, true, true},
    {"SavedOntoItsOwnSource", noScript, false, into("/Screen.mp4", true), QString(), true,
     Saved::target, true, true},
    {"SelfCheckKeepsItWithoutAsking",
     [](ScriptedCapturePlatform&, Recorder& r) { r.setSelfCheckMode(true); }, false, cancel,
     QString(), false, Saved::nothing},
};

class FinishFlow : public RecorderFixture, public ::testing::WithParamInterface<FinishCase> {};

// Every way out of the finishing flow: the words, what lastSaved points at,
// and that nothing recorded is ever deleted before it is safely saved.
TEST_P(FinishFlow, EndsIdleWithTheRecordingSafe) {
    const FinishCase& c = GetParam();
    c.script(platform, *recorder);
    recorder->setCursor(false);
    startWith(displayFilterFor(QRectF(0, 0, 1280, 720)));
    ASSERT_TRUE(recorder->recording()) << recorder->error().toStdString();
    if (!c.noFrames) {
        deliverFrame();
        ASSERT_TRUE(waitUntil([this] { return recorder->captureStarted(); }));
    }
    const QString folder = *recorder->directory();
    const QString screen = screenMovie();
    std::optional<QString> target;
    answer = [&](const SaveLocationRequest&) { return target = c.target(folder, movies()); };

    runTask(recorder->stop());

    const QString suffix = " Original files are kept in " + folder + ".";
    QString expected = c.error;
    expected.replace("<suffix>", suffix);
    if (c.error.isNull()) {
        EXPECT_TRUE(recorder->error().isNull()) << recorder->error().toStdString();
    } else if (expected.endsWith('*')) {
        EXPECT_TRUE(recorder->error().startsWith(expected.chopped(1)))
            << recorder->error().toStdString();
        EXPECT_TRUE(recorder->error().endsWith(suffix)) << recorder->error().toStdString();
    } else {
        EXPECT_EQ(recorder->error(), expected);
    }
    EXPECT_EQ(prompts.size(), c.dialogShown ? 1u : 0u);
    switch (c.lastSaved) {
    case Saved::nothing:
        EXPECT_TRUE(recorder->lastSaved().isEmpty());
        break;
    case Saved::workingFolder:
        EXPECT_EQ(recorder->lastSaved(), folder);
        break;
    case Saved::screenMovie:
        EXPECT_EQ(recorder->lastSaved(), screen);
        break;
    case Saved::target:
        ASSERT_TRUE(target);
        EXPECT_EQ(recorder->lastSaved(), *target);
        break;
    }

    // Idle, with every capture object let go.
    EXPECT_FALSE(recorder->busy());
    EXPECT_FALSE(recorder->recording());
    EXPECT_FALSE(recorder->changingControls());
    EXPECT_TRUE(recorder->finishing());
    EXPECT_EQ(recorder->elapsed(), "00:00");
    EXPECT_FALSE(recorder->hasStream());
    EXPECT_FALSE(recorder->hasMovieWriter());
    EXPECT_FALSE(recorder->streamConfiguration());
    EXPECT_FALSE(platform.scriptedPicker().isActive());
    // The writer lets its file go on its own queue, just after the flow ends.
    EXPECT_TRUE(waitUntil([this] { return platform.liveFileWriters() == 0; }));
    EXPECT_EQ(platform.liveStreams(), 0);
    EXPECT_EQ(indicators, 0);
    // Only a save resets the switches.
    EXPECT_EQ(recorder->cursor(), c.saved);
    EXPECT_EQ(recorder->notice(), c.notice);
    EXPECT_EQ(recorder->keptFolder(), c.notice.isNull() ? QString() : folder);

    // Nothing recorded is lost: either the working folder still holds the
    // movie, or the saved copy does.
    EXPECT_EQ(QFileInfo(folder).isDir(), c.folderKept);
    if (c.folderKept) {
        EXPECT_TRUE(QFileInfo(screen).size() > 0);
    }
    if (c.saved) {
        const QByteArray movie = contents(*target);
        EXPECT_TRUE(movie.startsWith("scripted movie\n")) << movie.toStdString();
        EXPECT_TRUE(movie.endsWith("complete\n")) << movie.toStdString();
        if (c.folderKept) {
            EXPECT_EQ(contents(screen), movie);
        }
        const QStringList leftovers = QDir(QFileInfo(*target).absolutePath())
                                          .entryList({".recording-*"}, QDir::Files | QDir::Hidden);
        EXPECT_TRUE(leftovers.isEmpty()) << leftovers.join(' ').toStdString();
    }
}

// GoogleTest accepts letters, digits and underscores in these names and needs them unique, which
// binds the `name` of each row.
INSTANTIATE_TEST_SUITE_P(Recorder, FinishFlow, ::testing::ValuesIn(finishCases),
                         [](const auto& info) { return std::string(info.param.name); });

using Finishing = RecorderFixture;

TEST_F(Finishing, TheDialogAsksForAnMpeg4MovieInTheMoviesFolder) {
    startRecording();
    runTask(recorder->stop());
    ASSERT_EQ(prompts.size(), 1u);
    const SaveLocationRequest& r = prompts.front();
    EXPECT_EQ(r.title, "Name your recording");
    EXPECT_EQ(r.message, "Choose a name and location for your video.");
    EXPECT_EQ(r.folder, movies());
    EXPECT_EQ(r.nameFilter, "MPEG-4 movie (*.mp4)");
    // The recording's own start, in local time, not the moment of the stop.
    EXPECT_TRUE(QRegularExpression(R"(^Recording \d{4}-\d{2}-\d{2} at \d{2}\.\d{2}\.\d{2}\.mp4$)")
                    .match(r.proposedName)
                    .hasMatch())
        << r.proposedName.toStdString();
    EXPECT_EQ(r.proposedName, Recorder::proposedName(recorder->currentRecording()->startedAt));
}

TEST_F(Finishing, TheProposedNameIsTheLocalTimeWithoutStraySpaces) {
    const QDateTime local(QDate(2026, 12, 30), QTime(20, 32, 3), Qt::LocalTime);
    const struct {
        QDateTime started;
        const char* expected;
    } cases[] = {
        {local, "Recording 2026-12-30 at 20.32.03.mp4"},
        {local.toUTC(), "Recording 2026-12-30 at 20.32.03.mp4"},
        {QDateTime(QDate(2027, 1, 2), QTime(7, 5, 9), Qt::LocalTime),
         "Recording 2027-01-02 at 07.05.09.mp4"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Recorder::proposedName(c.started), c.expected)
            << c.started.toString().toStdString();
    }
}

TEST_F(Finishing, AFrameThatCannotBeWrittenStopsTheRecording) {
    platform.fileWriter.failAppend = true;
    platform.fileWriter.ownError = diskFull;
    // startRecording() would not do here: it waits for a first frame to be written, and this
    // writer refuses it.
    startWith(displayFilterFor(QRectF(0, 0, 640, 480)));
    ASSERT_TRUE(recorder->recording());
    const QString folder = *recorder->directory();
    deliverFrame();
    // Nobody calls stop(); the failed append alone must bring the recorder back to idle.
    ASSERT_TRUE(waitUntil([this] { return !recorder->busy(); }));
    EXPECT_FALSE(recorder->recording());
    EXPECT_EQ(recorder->error(),
              "No space left on device. Original files are kept in " + folder + ".");
    EXPECT_EQ(recorder->lastSaved(), folder);
    EXPECT_TRUE(QFileInfo(folder + "/Screen.mp4").isFile());
    EXPECT_TRUE(prompts.empty());
}

TEST_F(Finishing, ASecondFinishWhileOneRunsDoesNothing) {
    startRecording();
    std::optional<Resumer<std::optional<QString>>> pending;
    recorder->setSaveLocationPrompt(
        [&](SaveLocationRequest request) -> Task<std::optional<QString>> {
            prompts.push_back(request);
            co_return co_await withContinuation<std::optional<QString>>(
                [&](Resumer<std::optional<QString>> r) { pending = r; });
        });
    recorder->stopTask();
    ASSERT_TRUE(waitUntil([&] { return pending.has_value(); }));
    ScriptedStream* stream = platform.stream();
    ASSERT_NE(stream, nullptr);
    stream->stopWithError(
        Error(QStringLiteral("Capture"), 2, QStringLiteral("The X server went away.")));
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder->error(), "The X server went away.");
    EXPECT_TRUE(recorder->busy());

    pending->resume(std::nullopt);
    ASSERT_TRUE(waitUntil([this] { return !recorder->busy(); }));
    EXPECT_EQ(prompts.size(), 1u);
    // The stream's failure stands; the cancel adds its notice.
    EXPECT_EQ(recorder->error(), "The X server went away.");
    EXPECT_TRUE(recorder->notice().startsWith("Recording kept in "));
}

// The details a later finish from the folder needs could not be written:
// the recording is still finished and kept, and the user is told.
TEST_F(Finishing, DetailsThatCannotBeWrittenAreToldAndTheRecordingIsKept) {
    startRecording();
    const QString folder = *recorder->directory();
    // Where the details go is taken by a folder: writing them fails.
    QFile::remove(folder + "/Recording.json");
    ASSERT_TRUE(QDir().mkpath(folder + "/Recording.json/taken"));
    runTask(recorder->stop());
    ASSERT_EQ(prompts.size(), 1u) << "the finish goes on to the dialog";
    EXPECT_TRUE(recorder->notice().startsWith(
        "Recording kept in Videos/Quillet/Unfinished. Use Finish… to name and save it. "
        "The recording's details were not kept: Could not write “" +
        folder + "/Recording.json”"))
        << recorder->notice().toStdString();
    EXPECT_TRUE(QFileInfo(screenMovie()).size() > 0);
}

TEST_F(Finishing, ANewRecordingAfterASaveStartsClean) {
    startRecording();
    answer = [this](const SaveLocationRequest&) {
        return std::optional<QString>(movies() + "/First.mp4");
    };
    runTask(recorder->stop());
    ASSERT_TRUE(QFileInfo(movies() + "/First.mp4").isFile());
    const QString first = *recorder->directory();

    startRecording();
    EXPECT_NE(*recorder->directory(), first);
    EXPECT_FALSE(recorder->finishing());
    // The inputs are as at launch again: sound and cursor on.
    EXPECT_TRUE(recorder->systemAudio());
    EXPECT_TRUE(platform.stream()->configuration().capturesAudio);
    EXPECT_TRUE(platform.stream()->configuration().showsCursor);
}

} // namespace
} // namespace quillet::test
