#include "base/Error.h"
#include "camera/RecordingFileSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ios>
#include <sys/stat.h>

namespace quillet {
namespace {

// A failed ASSERT here returns from this helper but not from the test that called it.
void write(const QString& path, const QByteArray& data) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

// Returning a marker for a file that cannot be opened lets the table state absence as an ordinary
// expected value, distinct from an empty file.
QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

struct SaveCase {
    const char* name;
    // Relative to the temporary folder; "src.mp4" holds "movie".
    const char* source;
    const char* destination;
    // Made before the save: a file with "old", or a folder.
    const char* existingFile;
    // Unlike existingFile this may not be null, because the test joins it to the base path without
    // a check.
    const char* existingFolder;
    bool succeeds;
    // What the destination holds afterwards ("<dir>" for a folder).
    const char* destinationAfter;
};

// The two no-op rows name src.mp4 by another route: "./out/../src.mp4" climbs back out of out, and
// "link/src.mp4" goes through a link to the temporary folder itself. Comparing path strings would
// miss both.
const SaveCase saveCases[] = {
    {"NewFile", "src.mp4", "out/new.mp4", nullptr, "out", true, "movie"},
    {"ReplacesAnExistingFile", "src.mp4", "out/old.mp4", "out/old.mp4", "out", true, "movie"},
    {"SameFileIsANoOp", "src.mp4", "./out/../src.mp4", nullptr, "out", true, "movie"},
    {"SameFileThroughALinkIsANoOp", "src.mp4", "link/src.mp4", nullptr, "out", true, "movie"},
    {"MissingSourceLeavesTheTargetAlone", "gone.mp4", "out/old.mp4", "out/old.mp4", "out", false,
     "old"},
    {"MissingFolder", "src.mp4", "nowhere/new.mp4", nullptr, "out", false, "<missing>"},
    {"ATargetThatIsAFolderStays", "src.mp4", "out/taken", nullptr, "out/taken", false, "<dir>"},
};

class RecordingFileSaveTable : public ::testing::TestWithParam<SaveCase> {};

TEST_P(RecordingFileSaveTable, CopiesWholeOrNotAtAll) {
    const SaveCase& c = GetParam();
    QTemporaryDir root;
    const QString base = root.path() + "/";
    write(base + "src.mp4", "movie");
    QFile::link(root.path(), base + "link");
    QDir().mkpath(base + c.existingFolder);
    if (c.existingFile) {
        write(base + c.existingFile, "old");
    }

    bool thrown = false;
    try {
        RecordingFileSave::save(base + c.source, base + c.destination);
    } catch (const Error& e) {
        thrown = true;
        // A failure names the file the user chose, never the hidden copy.
        EXPECT_FALSE(e.description().contains(".recording-")) << e.description().toStdString();
        // With the source gone the message may be about the source, so the destination's name is
        // required only while the source exists.
        if (QFile::exists(base + c.source)) {
            EXPECT_TRUE(e.description().contains(QFileInfo(base + c.destination).fileName()))
                << e.description().toStdString();
        }
    }
    EXPECT_EQ(!thrown, c.succeeds);
    const QString destination = base + c.destination;
    if (QString(c.destinationAfter) == "<dir>") {
        EXPECT_TRUE(QFileInfo(destination).isDir());
    } else {
        EXPECT_EQ(read(destination), c.destinationAfter);
    }
    // The source is never touched and no temporary copy is left anywhere.
    EXPECT_EQ(read(base + "src.mp4"), "movie");
    // The folders are searched with QDir::Hidden because names starting with a dot are otherwise
    // left out of the listing.
    for (const QString& folder : {base, base + "out"}) {
        EXPECT_TRUE(QDir(folder).entryList({".recording-*"}, QDir::Files | QDir::Hidden).isEmpty())
            << c.name;
    }
}

// The row's name becomes part of the test's name, so it must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Camera, RecordingFileSaveTable, ::testing::ValuesIn(saveCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The saved movie is the user's own file, made as their others are: the
// umask, whatever it is, decides who may read it.
TEST(RecordingFileSave, TheSavedMovieFollowsTheUmask) {
    QTemporaryDir dir;
    const QString source = dir.filePath("Screen.mp4");
    write(source, "movie");
    const mode_t before = ::umask(022);
    for (const mode_t mask : {mode_t(022), mode_t(027), mode_t(077), mode_t(002)}) {
        ::umask(mask);
        const QString saved = dir.filePath(QStringLiteral("Saved-%1.mp4").arg(mask, 3, 8));
        RecordingFileSave::save(source, saved);
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(saved).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask) << std::oct << mask;
    }
    ::umask(before);
}

} // namespace
} // namespace quillet
