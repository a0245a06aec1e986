// Recordings left in the unfinished folder: offered, and finished from their
// folder through the finishing flow's own steps.
#include "AccessWatch.h"
#include "RecorderFixture.h"
#include "annotations/AnnotationDocument.h"
#include "camera/RecordingManifest.h"

#include <QUuid>
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace quillet::test {
namespace {

class Unfinished : public RecorderFixture {
public:
    using RecorderFixture::platform;
    using RecorderFixture::unfinished;
    // A working folder as a killed recording leaves it.
    QString leave(const char* name, bool manifest, bool drawings = false) {
        // The two flags choose which companion files exist: the manifest holds the recording's
        // details, and Annotations.json stands for drawings. The movie is plain text, so a test
        // can recognise the same bytes wherever they end up.
        const QString folder = unfinished() + "/" + name;
        QDir().mkpath(folder);
        QFile movie(folder + "/Screen.mp4");
        EXPECT_TRUE(movie.open(QIODevice::WriteOnly));
        movie.write("fragmented movie");
        movie.close();
        if (manifest) {
            RecordingManifest details;
            details.display = true;
            // A fixed UTC start keeps the details the same on each run and in any time zone.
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
    // A second movie beside Screen.mp4 is what marks this folder as saved, so three folders are
    // left but two entries are expected.
    QFile(saved + "/Screen.mp4").copy(saved + "/My talk.mp4");
    recorder->refreshUnfinished();
    ASSERT_TRUE(waitUntil([this] { return recorder->unfinished().size() == 2; }));
    const QVariantMap first = recorder->unfinished()[0].toMap();
    EXPECT_EQ(first["folder"].toString(), newest) << "the one written just now is newest";
    EXPECT_EQ(first["length"].toString(), u"00:05");
    // B-NEW has no manifest, so the date offered for it cannot depend on the recording's details.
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
    // The folder is built by a function, not listed as data, because a case may also need to
    // change the platform or remove a file again.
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
             // This is valid JSON with a value of the wrong type, so the case reaches the check of
             // the field itself and not just the parser. The expected message therefore names the
             // field.
             json.write("{\"display\": 3}");
             return folder;
         },
         "The recording's details could not be read: “display” is not true or false."},
        {"a movie that cannot be completed",
         [](Unfinished& t) {
             // The error stays set on the shared platform after this case ends, which is why the
             // loop clears it before building the next folder.
             t.platform.completeError = Error(QStringLiteral("Media"), 1,
                                              QStringLiteral("Could not read the recording file."));
             return t.leave("BROKEN", true);
         },
         "Could not read the recording file."},
        {"no movie at all",
         [](Unfinished& t) {
             // The manifest is kept so that the absent movie is the one thing wrong with this
             // folder.
             const QString folder = t.leave("EMPTY", true);
             QFile::remove(folder + "/Screen.mp4");
             return folder;
         },
         "There is no screen movie in “*”."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This has to come before c.folder, since that call may set the error the case depends on.
        platform.completeError.reset();
        const QString folder = c.folder(*this);
        const QStringList before = QDir(folder).entryList(QDir::Files);
        runTask(recorder->finishUnfinished(folder));
        QString expected = c.error;
        // The folder's path is known only at run time, so the table writes “*” in its place.
        // Messages without that mark pass through unchanged.
        expected.replace("“*”", "“" + folder + "”");
        EXPECT_EQ(recorder->error(), expected + " Original files are kept in " + folder + ".");
        // After a failure lastSaved holds the working folder, where the originals still are,
        // instead of a finished movie's path.
        EXPECT_EQ(recorder->lastSaved(), folder);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), before);
        // The refusal must come before the user is asked for a name. Prompts are not cleared
        // between cases, so one from an earlier case would show here too.
        EXPECT_TRUE(prompts.empty());
        EXPECT_FALSE(recorder->busy());
    }
}

// A folder in Unfinished can come from anywhere, so whatever it holds is
// read only as what it should be: links are refused, and so are drawings
// beyond what a recording can make, before anything is read for them. The
// kernel's file events show that nothing outside the folder is touched.
TEST_F(Unfinished, WhatAFolderFromElsewhereHoldsIsRefusedAndNothingOutsideIsRead) {
    const QString outside = home.path() + "/Outside";
    ASSERT_TRUE(QDir().mkpath(outside));
    const QString secret = outside + "/secret.json";
    {
        QFile file(secret);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(RecordingManifest{}.encode());
    }
    // A window recording's details, so that its drawings are read.
    auto windowDetails = [](const QString& folder) {
        RecordingManifest details;
        details.display = false;
        details.write(folder);
    };
    auto drawings = [](const QString& folder, const QByteArray& json) {
        QFile file(folder + "/Annotations.json");
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
    };
    // 100,001 presses of the pen: one sample more than a recording takes.
    QByteArray tooManyMarks = R"({"marks":[)";
    for (int i = 0; i <= 100000; ++i) {
        tooManyMarks +=
            (i ? "," : "") +
            QByteArray(
                R"({"id":"6F9619FF-8B86-D011-B42D-00CF4FC964FF","tool":"pen","points":[{"x":0,"y":0}],"began":0,"samples":[0]})");
    }
    tooManyMarks += R"(],"pointers":[]})";
    const QString limit = "hold more than a recording can draw (at most 100,000 samples), so "
                          "they were not read.";

    struct Case {
        const char* name;
        std::function<QString(Unfinished&)> folder;
        QString error; // "*" stands for the folder
    } cases[] = {
        {"a folder that is a link to one elsewhere",
         [&](Unfinished& t) {
             const QString real = outside + "/Elsewhere";
             QDir().mkpath(real);
             QFile(t.leave("SOURCE", true) + "/Screen.mp4").copy(real + "/Screen.mp4");
             const QString link = t.unfinished() + "/LINKED";
             EXPECT_TRUE(QFile::link(real, link));
             return link;
         },
         "“*” is not a folder of its own, so it was not read."},
        {"details that are a link",
         [&](Unfinished& t) {
             const QString folder = t.leave("LINKED-DETAILS", false);
             EXPECT_TRUE(QFile::link(secret, folder + "/Recording.json"));
             return folder;
         },
         "The recording's details could not be read: “*/Recording.json” is a link to another "
         "file, so it was not read."},
        {"drawings that are a link",
         [&](Unfinished& t) {
             const QString folder = t.leave("LINKED-DRAWINGS", false);
             windowDetails(folder);
             EXPECT_TRUE(QFile::link(secret, folder + "/Annotations.json"));
             return folder;
         },
         "“*/Annotations.json” is a link to another file, so it was not read."},
        {"drawings larger than any recording writes (refused unread)",
         [&](Unfinished& t) {
             const QString folder = t.leave("HUGE-DRAWINGS", false);
             windowDetails(folder);
             drawings(folder, "{}");
             // 158 MB, all of it a hole: refused by its size alone.
             EXPECT_EQ(::truncate(QFile::encodeName(folder + "/Annotations.json").constData(),
                                  158'000'000),
                       0);
             return folder;
         },
         "The drawings in “*/Annotations.json” " + limit},
        {"more marks than a recording can draw",
         [&](Unfinished& t) {
             const QString folder = t.leave("MANY-MARKS", false);
             windowDetails(folder);
             drawings(folder, tooManyMarks);
             return folder;
         },
         "The drawings in “*/Annotations.json” " + limit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = c.folder(*this);
        const QStringList before =
            QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        AccessWatch watch({outside, secret, outside + "/Elsewhere"});
        ASSERT_TRUE(watch.ok());
        runTask(recorder->finishUnfinished(folder));
        EXPECT_EQ(watch.events().join('\n').toStdString(), "") << "nothing outside is touched";
        QString expected = c.error;
        expected.replace("*", folder);
        EXPECT_EQ(recorder->error(), expected + " Original files are kept in " + folder + ".");
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  before);
        EXPECT_TRUE(platform.completedMovies.isEmpty());
        EXPECT_TRUE(prompts.empty());
        EXPECT_FALSE(recorder->busy());
    }
    // A linked folder is not offered at all.
    recorder->refreshUnfinished();
    ASSERT_TRUE(waitUntil([this] { return recorder->unfinished().size() == 5; }))
        << recorder->unfinished().size();
    for (const QVariant& entry : recorder->unfinished()) {
        EXPECT_FALSE(entry.toMap()["folder"].toString().endsWith("/LINKED"));
    }
}

// The drawings are read off the main thread, the panel telling how far.
TEST_F(Unfinished, DrawingsAreReadWithTheirProgressShown) {
    const QString folder = leave("DRAWN", false);
    RecordingManifest details;
    details.display = false;
    details.write(folder);
    AnnotationTimeline timeline;
    AnnotationMark mark;
    mark.id = QUuid::createUuid();
    mark.tool = PresentationTool::pen;
    for (int i = 0; i < 90000; ++i) {
        mark.points.push_back({i / 90000.0, 0.5});
        mark.samples.push_back(i / 1000.0);
    }
    mark.began = 0;
    timeline.marks.push_back(mark);
    AnnotationDocument::write(timeline, folder + "/Annotations.json");
    ASSERT_GT(QFileInfo(folder + "/Annotations.json").size(), 2 << 20);

    std::vector<double> fractions;
    QStringList statuses;
    // Up to the end of reading; compositing follows with a progress of its own.
    bool read = false;
    QObject::connect(recorder.get(), &Recorder::progressChanged, [&] {
        read = read || recorder->progress() < 0;
        if (!read) {
            fractions.push_back(recorder->progress());
        }
    });
    QObject::connect(recorder.get(), &Recorder::statusChanged,
                     [&] { statuses << recorder->status(); });
    runTask(recorder->finishUnfinished(folder));

    ASSERT_GE(fractions.size(), 2u);
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_EQ(fractions.back(), 1.0);
    EXPECT_TRUE(statuses.contains("Reading the recording's drawings… 100%"))
        << statuses.join(", ").toStdString();
    EXPECT_EQ(recorder->currentRecording()->annotationTimeline.marks.size(), 1u);
    EXPECT_EQ(recorder->currentRecording()->annotationTimeline.marks[0].points.size(), 90000u);
}

} // namespace
} // namespace quillet::test
