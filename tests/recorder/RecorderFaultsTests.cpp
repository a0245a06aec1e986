// Faults while a recording runs, told as they are: a working folder that
// goes away stops the recording and is never named as keeping anything, and
// a sound server that stops ends the recording with its reason, which stays
// beside the saved movie.
#include "RecorderFixture.h"
#include "capture/StreamStop.h"

#include <QDir>
#include <QFileInfo>

namespace quillet::test {
namespace {

class Faults : public RecorderFixture {
public:
    using RecorderFixture::home;
    using RecorderFixture::unfinished;
};

TEST_F(Faults, AWorkingFolderThatGoesAwayStopsTheRecordingAndIsNotClaimed) {
    const QString removed =
        QStringLiteral("The recording's folder was removed, so the recording could not be kept.");
    struct Case {
        const char* name;
        std::function<void(Faults&, const QString& folder)> remove;
    } cases[] = {
        {"its folder removed", [](Faults&, const QString& f) { QDir(f).removeRecursively(); }},
        {"the unfinished folder removed",
         [](Faults& t, const QString&) { QDir(t.unfinished()).removeRecursively(); }},
        {"its folder moved away",
         [](Faults& t, const QString& f) { QDir().rename(f, t.home.path() + "/Moved"); }},
        {"its folder removed and made anew",
         [](Faults&, const QString& f) {
             QDir(f).removeRecursively();
             QDir().mkpath(f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startRecording();
        const QString folder = *recorder->directory();
        deliverFrame();
        c.remove(*this, folder);
        ASSERT_TRUE(waitUntil([this] { return !recorder->busy(); }, 5000))
            << "noticed while it records";
        EXPECT_FALSE(recorder->recording());
        EXPECT_EQ(recorder->error(), removed);
        EXPECT_EQ(recorder->lastSaved(), QString()) << "no folder is pointed at";
        EXPECT_TRUE(prompts.empty()) << "nothing is offered for saving";
        EXPECT_EQ(indicators, 0);
        EXPECT_FALSE(QFileInfo::exists(folder + "/Recording.json")) << "nothing is written anew";
        QDir(home.path() + "/Moved").removeRecursively();
        QDir(folder).removeRecursively();
    }
}

TEST_F(Faults, TheSoundServerStoppingEndsTheRecordingWithItsReasonBesideTheSave) {
    struct Case {
        const char* name;
        Error ending;
        QString after; // the recorder's error once saved
    } cases[] = {
        {"the sound server stopped", streamStop(StreamStopCode::soundServerStopped),
         QStringLiteral("The sound server stopped, so the recording ended at 00:00.")},
        // Endings the user sees for themselves are not repeated.
        {"the window was closed",
         Error(QStringLiteral("Capture"), 2, QStringLiteral("The captured window was closed.")),
         QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.clear();
        startRecording();
        answer = [this](const SaveLocationRequest&) { return movies() + "/Talk.mp4"; };
        platform.stream()->stopWithError(c.ending);
        ASSERT_TRUE(waitUntil([this] { return !recorder->busy(); }));
        EXPECT_EQ(prompts.size(), 1u) << "saved as if the user had stopped it";
        EXPECT_EQ(recorder->lastSaved(), movies() + "/Talk.mp4");
        EXPECT_TRUE(QFileInfo(movies() + "/Talk.mp4").isFile());
        EXPECT_EQ(recorder->error(), c.after);
        EXPECT_EQ(recorder->endReason(), c.after);
        QFile::remove(movies() + "/Talk.mp4");
    }
}

} // namespace
} // namespace quillet::test
