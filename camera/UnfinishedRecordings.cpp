#include "UnfinishedRecordings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

namespace quillet::UnfinishedRecordings {

QString moviesFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
}

QString folder() {
    const QString movies = moviesFolder();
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

bool contains(const QString& folder, const QString& path) {
    const QString base = resolved(folder);
    const QString item = resolved(path);
    return item.startsWith(base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/'));
}

} // namespace quillet::UnfinishedRecordings
