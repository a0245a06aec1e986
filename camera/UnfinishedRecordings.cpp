#include "UnfinishedRecordings.h"

#include "RecordingManifest.h"
#include "base/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace quillet::UnfinishedRecordings {

QString moviesFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
}

QString folder() {
    const QString movies = moviesFolder();
    // Without this an empty location would turn into /Quillet/Unfinished at the root of the file
    // system.
    if (movies.isEmpty()) {
        return {};
    }
    return QDir::cleanPath(movies + QStringLiteral("/Quillet/Unfinished"));
}

QString newWorkingFolder() {
    const QString base = folder();
    if (base.isEmpty()) {
        return {};
    }
    return base + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

void createWorkingFolder(const QString& workingFolder) {
    const QString movies = QDir::cleanPath(moviesFolder());
    const QString path = QDir::cleanPath(workingFolder);
    auto fail = [&](const QString& folder, int code) {
        return Error(QStringLiteral("Quillet"), 1,
                     QStringLiteral("Could not create the folder “%1”: %2.")
                         .arg(QDir::toNativeSeparators(folder),
                              QString::fromLocal8Bit(std::strerror(code))));
    };
    // The Movies folder is the user's own, made as the desktop makes it;
    // what Quillet adds inside is private.
    if (!movies.isEmpty() && !QDir().mkpath(movies)) {
        throw fail(movies, errno ? errno : EACCES);
    }
    QStringList missing;
    for (QString at = path; !at.isEmpty() && at != movies && !QFileInfo::exists(at);
         at = QFileInfo(at).path()) {
        missing.prepend(at);
        if (at == QFileInfo(at).path()) {
            break;
        }
    }
    for (const QString& folder : missing) {
        if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST) {
            throw fail(folder, errno);
        }
    }
    if (!missing.contains(path)) {
        throw fail(path, EEXIST);
    }
}

QString folderForPeople() {
    const QString path = folder();
    const QString home = QDir::cleanPath(QDir::homePath());
    if (contains(home, path)) {
        return QDir(home).relativeFilePath(path);
    }
    return path;
}

namespace {
// Symbolic links resolved where the path exists, so a link into a folder
// counts as inside it.
QString resolved(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}
} // namespace

std::vector<Interrupted> interrupted(const QString& inProgress) {
    std::vector<Interrupted> found;
    const QString base = folder();
    if (base.isEmpty()) {
        return found;
    }
    for (const QFileInfo& entry :
         QDir(base).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        const QString working = entry.absoluteFilePath();
        if (!inProgress.isEmpty() && resolved(working) == resolved(inProgress)) {
            continue;
        }
        const QDir dir(working);
        const QFileInfo movie(screenMovie(working));
        if (!movie.isFile()) {
            continue;
        }
        // A movie of the user's own name in it was saved there.
        const QStringList movies = dir.entryList({QStringLiteral("*.mp4")}, QDir::Files);
        const bool saved = std::any_of(movies.begin(), movies.end(), [](const QString& name) {
            return name != QLatin1String("Screen.mp4") && name != QLatin1String("Recording.mp4");
        });
        if (saved) {
            continue;
        }
        Interrupted item{working, movie.lastModified()};
        try {
            if (auto manifest = RecordingManifest::read(working);
                manifest && manifest->started.isValid()) {
                item.started = manifest->started;
            }
        } catch (const std::exception&) {
            // Told when it is finished; listed all the same.
        }
        found.push_back(item);
    }
    std::sort(found.begin(), found.end(),
              [](const Interrupted& a, const Interrupted& b) { return a.started > b.started; });
    return found;
}

bool contains(const QString& folder, const QString& path) {
    const QString base = resolved(folder);
    const QString item = resolved(path);
    // The root folder already ends in a slash; adding another would give "//", which no path
    // starts with. A folder does not count as inside itself.
    return item.startsWith(base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/'));
}

} // namespace quillet::UnfinishedRecordings
