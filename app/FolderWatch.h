#pragma once

#include "base/FileDescriptor.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <functional>
#include <sys/types.h>

namespace quillet {

// Tells, once, when a recording's working folder stops being where it was:
// removed (alone or with the folders above it) or moved away. It holds the
// folder open while it lives, so a new folder made under the same name is
// not taken for it; let it go when the recording stops. The desktop's file
// events tell at once; check() asks on demand (the recorder's second tick),
// for where they do not come. `gone` is called from the event loop, and not
// once the watch is gone. Main thread only.
class FolderWatch : public QObject {
    Q_OBJECT
public:
    // Does nothing when the folder cannot be opened now.
    FolderWatch(const QString& folder, std::function<void()> gone, QObject* parent = nullptr);
    ~FolderWatch() override;

    // Whether the folder is still there; calls `gone` the first time not.
    bool check();

private:
    QString m_folder;
    FileDescriptor m_fd;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    std::function<void()> m_gone;
    bool m_told = false;
    QFileSystemWatcher m_watcher;
};

} // namespace quillet
