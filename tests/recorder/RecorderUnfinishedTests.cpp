// Recordings left in the unfinished folder: offered, and finished from their
// folder through the finishing flow's own steps.
#include "RecorderFixture.h"
#include "camera/RecordingManifest.h"

namespace quillet::test {
namespace {

class Unfinished : public RecorderFixture {
public:
    using RecorderFixture::platform;
    // A working folder as a killed recording leaves it.
    QString leave(const char* name, bool manifest, bool drawings = false) {
        const QString folder = unfinished() + "/" + name;
        QDir().mkpath(folder);
        QFile movie(folder + "/Screen.mp4");
        EXPECT_TRUE(movie.open(QIODevice::WriteOnly));
        movie.write("fragmented movie");
        movie.close();
        if (manifest) {
            RecordingManifest details;
            details.display = true;
            details.started = QDateTime(QDate(2026, 12, 20), QTime(9, 30), Qt::UTC);
            details.write(folder);
        }
        if (drawings) {
            QFile json(folder + "/Annotations.json");
            EXPECT_TRUE(json.open(QIODevice::WriteOnly));
            json.write("{}");
        }
        return folder;
    }
};

TEST_F(Unfinished, AreOfferedNewestFirstLeavingOutWhatWasSavedInside) {
    leave("A-OLD", true);
    const QString newest = leave("B-NEW", false);
    const QString saved = leave("C-SAVED", true);
    QFile(saved + "/Screen.mp4").copy(saved + "/My talk.mp4");
    recorder->refreshUnfinished();
    ASSERT_TRUE(waitUntil([this] { return recorder->unfinished().size() == 2; }));
    const QVariantMap first = recorder->unfinished()[0].toMap();
    EXPECT_EQ(first["folder"].toString(), newest) << "the one written just now is newest";
    EXPECT_EQ(first["length"].toString(), u"00:05");
    EXPECT_FALSE(first["date"].toString().isEmpty());
}

TEST_F(Unfinished, FinishMakesTheMovieWholeThenNamesAndSavesIt) {
    const QString folder = leave("KILLED", true);
    answer = [this](const SaveLocationRequest&) { return movies() + "/Recovered.mp4"; };
    runTask(recorder->finishUnfinished(folder));
    ASSERT_EQ(platform.completedMovies, QStringList{folder + "/Screen.mp4"});
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].title, u"Name your recording");
    // Named after when it was recorded, not when Finish… was pressed.
    EXPECT_EQ(prompts[0].proposedName,
              Recorder::proposedName(QDateTime(QDate(2026, 12, 20), QTime(9, 30), Qt::UTC)));
    EXPECT_TRUE(recorder->error().isNull()) << recorder->error().toStdString();
    EXPECT_EQ(recorder->lastSaved(), movies() + "/Recovered.mp4");
    EXPECT_EQ(contents(movies() + "/Recovered.mp4"), "fragmented movie");
    EXPECT_FALSE(QFileInfo::exists(folder)) << "the working folder goes once saved";
    EXPECT_FALSE(recorder->busy());
    ASSERT_TRUE(waitUntil([this] { return recorder->unfinished().isEmpty(); }));
}

// What a folder lacks or cannot be read is said, and nothing in it changes.
TEST_F(Unfinished, AFolderThatCannotBeFinishedSaysWhyAndKeepsEverything) {
    struct Case {
        const char* name;
        std::function<QString(Unfinished&)> folder;
        QString error; // before " Original files are kept in <folder>."
    } cases[] = {
        {"drawings without details",
         [](Unfinished& t) { return t.leave("NO-DETAILS", false, true); },
         "The recording's details are missing, so its camera and drawings cannot be put into "
         "the movie."},
        {"unreadable details",
         [](Unfinished& t) {
             const QString folder = t.leave("BAD-DETAILS", false);
             QFile json(folder + "/Recording.json");
             EXPECT_TRUE(json.open(QIODevice::WriteOnly));
             json.write("{\"display\": 3}");
             return folder;
         },
         "The recording's details could not be read: “display” is not true or false."},
        {"a movie that cannot be completed",
         [](Unfinished& t) {
             t.platform.completeError = Error(QStringLiteral("Media"), 1,
                                              QStringLiteral("Could not read the recording file."));
             return t.leave("BROKEN", true);
         },
         "Could not read the recording file."},
        {"no movie at all",
         [](Unfinished& t) {
             const QString folder = t.leave("EMPTY", true);
             QFile::remove(folder + "/Screen.mp4");
             return folder;
         },
         "There is no screen movie in “*”."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform.completeError.reset();
        const QString folder = c.folder(*this);
        const QStringList before = QDir(folder).entryList(QDir::Files);
        runTask(recorder->finishUnfinished(folder));
        QString expected = c.error;
        expected.replace("“*”", "“" + folder + "”");
        EXPECT_EQ(recorder->error(), expected + " Original files are kept in " + folder + ".");
        EXPECT_EQ(recorder->lastSaved(), folder);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), before);
        EXPECT_TRUE(prompts.empty());
        EXPECT_FALSE(recorder->busy());
    }
}

} // namespace
} // namespace quillet::test
