#pragma once

#include "FileDescriptor.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <sys/types.h>

namespace quillet::PlainFile {

// Files that came from elsewhere (a recording's folder copied from another
// machine, unpacked from an archive) are read only as what they claim to be,
// and files written beside them never go through what was planted there. Any
// thread; blocking.

// Opens the file at `path` for reading when it is a plain file itself. A
// symbolic link (wherever it points), a folder, a pipe or a device is refused
// with an Error naming the file, before anything of it is read. `kind` names
// what it should be in that text ("the movie"); without it, the file's path
// alone.
FileDescriptor openForReading(const QString& path, const QString& kind = {});

// The whole of that file. One larger than `limit` bytes is refused before
// it is read, with the Error `tooLarge`. `progress` hears the fraction read.
QByteArray read(const QString& path, qint64 limit, const QString& tooLarge,
                const std::function<void(double)>& progress = {});

// Whether `path` is a folder itself, not a link to one (nor anything else).
bool isFolder(const QString& path);

// A name in `folder` that no one can have guessed: "." + `stem` + "-" + a
// random part + `suffix`. Whoever creates it does so exclusively.
QString uniquePath(const QString& folder, const QString& stem, const QString& suffix);

// A file new in `folder` under such a name, created exclusively (O_EXCL,
// O_NOFOLLOW) with `mode`, so that a file or a link planted under a name we
// would use is never written through. The caller renames it into place or
// removes it. Throws Error.
struct Created {
    FileDescriptor fd;
    QString path;
};
Created createUnique(const QString& folder, const QString& stem, const QString& suffix,
                     mode_t mode);

} // namespace quillet::PlainFile
