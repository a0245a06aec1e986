#pragma once

#include <QString>
#include <QStringList>

namespace quillet::test {

// Shows, through the kernel's own file events (inotify), that files were
// not touched: every open, read, write, creation or removal of the watched
// files, or of anything directly inside the watched folders, is written
// down. Any thread; one at a time.
class AccessWatch {
public:
    explicit AccessWatch(const QStringList& paths);
    ~AccessWatch();
    AccessWatch(const AccessWatch&) = delete;
    AccessWatch& operator=(const AccessWatch&) = delete;

    bool ok() const { return m_fd >= 0; }
    // What happened since the last call, as "open /path/to/file" lines.
    QStringList events();

private:
    int m_fd = -1;
    QStringList m_paths;
    QList<int> m_watches;
};

} // namespace quillet::test
