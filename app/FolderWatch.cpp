#include "FolderWatch.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>

namespace quillet {

FolderWatch::FolderWatch(const QString& folder, std::function<void()> gone, QObject* parent)
    : QObject(parent)
    , m_folder(folder)
    , m_fd(::open(QFile::encodeName(folder).constData(),
                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC))
    , m_gone(std::move(gone)) {
    struct stat info {};
    if (!m_fd.valid() || ::fstat(m_fd.get(), &info) != 0) {
        m_fd = FileDescriptor();
        return;
    }
    m_device = info.st_dev;
    m_inode = info.st_ino;
    m_watcher.addPath(folder);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { check(); });
}

FolderWatch::~FolderWatch() = default;

bool FolderWatch::check() {
    if (!m_fd.valid() || m_told) {
        return !m_told;
    }
    // A removed folder has no links left, even while it is held open; a
    // moved one is no longer what its path names.
    struct stat held {};
    struct stat named {};
    const bool there = ::fstat(m_fd.get(), &held) == 0 && held.st_nlink > 0 &&
                       ::lstat(QFile::encodeName(m_folder).constData(), &named) == 0 &&
                       named.st_dev == m_device && named.st_ino == m_inode;
    if (!there) {
        m_told = true;
        m_watcher.removePaths(m_watcher.directories());
        // Told from the event loop: whoever hears it may let this watch go.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_gone) {
                    m_gone();
                }
            },
            Qt::QueuedConnection);
    }
    return there;
}

} // namespace quillet
