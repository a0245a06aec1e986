#include "PlainFile.h"

#include "Error.h"

#include <QDir>
#include <QFile>
#include <QUuid>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace quillet::PlainFile {

namespace {

Error fileError(const QString& sentence) {
    return Error(QStringLiteral("Quillet"), 1, sentence);
}

// "the movie “/a/b.mp4”", or "“/a/b.mp4”".
QString named(const QString& path, const QString& kind) {
    const QString quoted = QStringLiteral("“%1”").arg(QDir::toNativeSeparators(path));
    return kind.isEmpty() ? quoted : kind + QLatin1Char(' ') + quoted;
}

QString capitalized(QString text) {
    if (!text.isEmpty()) {
        text[0] = text[0].toUpper();
    }
    return text;
}

Error readError(const QString& path, const QString& kind, int code) {
    if (code == ELOOP) {
        return fileError(capitalized(named(path, kind)) +
                         QStringLiteral(" is a link to another file, so it was not read."));
    }
    return fileError(QStringLiteral("Could not read %1: %2.")
                         .arg(named(path, kind), QString::fromLocal8Bit(std::strerror(code))));
}

} // namespace

FileDescriptor openForReading(const QString& path, const QString& kind) {
    // Non-blocking, so that a pipe put there cannot hold the open up; the
    // flag is dropped again once it is known to be a plain file.
    FileDescriptor fd(::open(QFile::encodeName(path).constData(),
                             O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid()) {
        throw readError(path, kind, errno);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        throw readError(path, kind, errno);
    }
    if (!S_ISREG(info.st_mode)) {
        throw fileError(capitalized(named(path, kind)) +
                        QStringLiteral(" is not a plain file, so it was not read."));
    }
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        throw readError(path, kind, errno);
    }
    return fd;
}

QByteArray read(const QString& path, qint64 limit, const QString& tooLarge,
                const std::function<void(double)>& progress) {
    const FileDescriptor fd = openForReading(path);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        throw readError(path, {}, errno);
    }
    if (info.st_size > limit) {
        throw fileError(tooLarge);
    }
    const qsizetype size = qsizetype(info.st_size);
    QByteArray content(size, Qt::Uninitialized);
    constexpr qsizetype chunk = 1 << 20;
    qsizetype done = 0;
    while (done < size) {
        const ssize_t got =
            ::read(fd.get(), content.data() + done, size_t(std::min(chunk, size - done)));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw readError(path, {}, errno);
        }
        if (got == 0) {
            // Shortened while we read it: what is there is all there is.
            content.truncate(done);
            break;
        }
        done += got;
        if (progress) {
            progress(double(done) / double(size));
        }
    }
    // Grown while we read it: a file that keeps growing is not taken.
    char more = 0;
    if (::read(fd.get(), &more, 1) > 0) {
        throw fileError(tooLarge);
    }
    return content;
}

bool isFolder(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

QString uniquePath(const QString& folder, const QString& stem, const QString& suffix) {
    return QDir(folder).filePath(
        QStringLiteral(".%1-%2%3")
            .arg(stem, QUuid::createUuid().toString(QUuid::Id128).left(12).toUpper(), suffix));
}

Created createUnique(const QString& folder, const QString& stem, const QString& suffix,
                     mode_t mode) {
    for (int attempt = 0;; ++attempt) {
        const QString path = uniquePath(folder, stem, suffix);
        FileDescriptor fd(::open(QFile::encodeName(path).constData(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (fd.valid()) {
            return {std::move(fd), path};
        }
        if (errno != EEXIST || attempt >= 8) {
            throw fileError(QStringLiteral("Could not create a file in “%1”: %2.")
                                .arg(QDir::toNativeSeparators(folder),
                                     QString::fromLocal8Bit(std::strerror(errno))));
        }
    }
}

} // namespace quillet::PlainFile
