#include "RecordingFileSave.h"

#include "base/Error.h"
#include "base/FileDescriptor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUuid>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillet::RecordingFileSave {

namespace {

Error saveError(const QString& what, const QString& path, int code) {
    return Error(
        QStringLiteral("Quillet"), 1,
        QStringLiteral("%1 “%2”: %3.").arg(what, path, QString::fromLocal8Bit(strerror(code))));
}

// Removes the temporary copy unless it was renamed into place.
class TemporaryFile {
public:
    explicit TemporaryFile(QString path)
        : m_path(std::move(path)) {}
    ~TemporaryFile() {
        if (!m_path.isEmpty()) {
            ::unlink(QFile::encodeName(m_path).constData());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const QString& path() const { return m_path; }
    void release() { m_path.clear(); }

private:
    QString m_path;
};

// Copies into `target`; failures name `shown`, the file the user chose, not
// the hidden temporary one.
void copyContents(const QString& source, const QString& target, const QString& shown) {
    const QByteArray sourceName = QFile::encodeName(source);
    const QByteArray targetName = QFile::encodeName(target);
    // The recording's own file, never one a link there points to.
    FileDescriptor in(::open(sourceName.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!in.valid()) {
        throw saveError(
            QCoreApplication::translate("RecordingFileSave", "Could not read the recording"),
            source, errno);
    }
    // A new file, never one or a link already there; made as any file of
    // the user's is, so the user's umask decides who may read it.
    FileDescriptor out(
        ::open(targetName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!out.valid()) {
        throw saveError(
            QCoreApplication::translate("RecordingFileSave", "Could not save the recording to"),
            shown, errno);
    }
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
        if (got == 0) {
            break;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw saveError(
                QCoreApplication::translate("RecordingFileSave", "Could not read the recording"),
                source, errno);
        }
        ssize_t done = 0;
        while (done < got) {
            const ssize_t put =
                ::write(out.get(), buffer.data() + done, static_cast<size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR) {
                    continue;
                }
                throw saveError(QCoreApplication::translate("RecordingFileSave",
                                                            "Could not save the recording to"),
                                shown, errno);
            }
            done += put;
        }
    }
    // The working folder is deleted once the save succeeds, so the copy must
    // be on disk before anyone can rely on it.
    if (::fsync(out.get()) != 0 || out.close() != 0) {
        throw saveError(
            QCoreApplication::translate("RecordingFileSave", "Could not save the recording to"),
            shown, errno);
    }
}

void syncFolder(const QString& folder) {
    FileDescriptor dir(
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid()) {
        ::fsync(dir.get());
    }
}

// One file under two names (a link, a linked folder): copying onto it would
// only rewrite the source.
bool sameFile(const QString& a, const QString& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

} // namespace

void save(const QString& source, const QString& destination) {
    const QString from = QDir::cleanPath(QFileInfo(source).absoluteFilePath());
    const QString to = QDir::cleanPath(QFileInfo(destination).absoluteFilePath());
    if (from == to || sameFile(from, to)) {
        return;
    }
    const QString folder = QFileInfo(to).absolutePath();
    TemporaryFile temporary(folder + QStringLiteral("/.recording-") +
                            QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                            QStringLiteral(".mp4"));
    copyContents(from, temporary.path(), to);
    // rename(2) replaces an existing file atomically and is a plain move
    // otherwise; either way the destination is never seen half written.
    if (::rename(QFile::encodeName(temporary.path()).constData(),
                 QFile::encodeName(to).constData()) != 0) {
        throw saveError(
            QCoreApplication::translate("RecordingFileSave", "Could not save the recording to"), to,
            errno);
    }
    temporary.release();
    syncFolder(folder);
}

namespace {
// The process's umask, read without changing it (umask() would, for every
// thread at once).
mode_t currentUmask() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        while (!status.atEnd()) {
            const QByteArray line = status.readLine();
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok) {
                    return mode_t(mask);
                }
            }
        }
    }
    return 022;
}
} // namespace

void giveUsersMode(const QString& path) {
    if (::chmod(QFile::encodeName(path).constData(), 0666 & ~currentUmask()) != 0) {
        throw saveError(
            QCoreApplication::translate("RecordingFileSave", "Could not save the recording to"),
            path, errno);
    }
}

} // namespace quillet::RecordingFileSave
