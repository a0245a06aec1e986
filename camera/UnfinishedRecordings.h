#pragma once

#include <QDateTime>
#include <QString>
#include <vector>

namespace quillet::UnfinishedRecordings {

// The user's Movies (XDG videos) folder; empty when the desktop names none.
QString moviesFolder();
// Where recordings wait until they are saved: Movies/Quillet/Unfinished.
QString folder();
// A new working folder path (not created): folder() + "/" + an upper-case UUID.
QString newWorkingFolder();
// Creates that folder, private to the user (0700), with the Quillet and
// Unfinished folders above it where they are missing (0700 too). Throws
// Error, naming the folder.
void createWorkingFolder(const QString& workingFolder);
// The path of the unfinished folder as the user reads it: relative to the
// home folder when it lies inside it, else absolute.
QString folderForPeople();

inline QString screenMovie(const QString& workingFolder) {
    return workingFolder + QStringLiteral("/Screen.mp4");
}
inline QString compositedMovie(const QString& workingFolder) {
    return workingFolder + QStringLiteral("/Recording.mp4");
}
inline QString inputRecord(const QString& workingFolder) {
    return workingFolder + QStringLiteral("/Input.json");
}
inline QString annotations(const QString& workingFolder) {
    return workingFolder + QStringLiteral("/Annotations.json");
}

// A working folder whose recording was never saved: it was killed, the
// session ended, or its save dialog was cancelled.
struct Interrupted {
    QString folder;
    // When it began (its details, or else when its movie was last written).
    QDateTime started;
};
// Those in folder(), newest first, leaving out `inProgress`, any folder the
// user saved a movie into, and links (a working folder is a folder of its
// own, never a link to one elsewhere).
std::vector<Interrupted> interrupted(const QString& inProgress = {});

// Whether path lies inside folder. Both are cleaned and, where they exist,
// have their links resolved; the separator is part of the test, so
// "…/ABC-copy" is not inside "…/ABC".
bool contains(const QString& folder, const QString& path);

} // namespace quillet::UnfinishedRecordings
