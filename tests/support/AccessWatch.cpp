#include "AccessWatch.h"

#include <QFile>
#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

namespace quillet::test {

namespace {
constexpr uint32_t kEvents = IN_OPEN | IN_ACCESS | IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE |
                             IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

QString what(uint32_t mask) {
    if (mask & IN_OPEN) {
        return QStringLiteral("open");
    }
    if (mask & IN_ACCESS) {
        return QStringLiteral("read");
    }
    if (mask & IN_MODIFY) {
        return QStringLiteral("write");
    }
    if (mask & IN_ATTRIB) {
        return QStringLiteral("change");
    }
    if (mask & (IN_CREATE | IN_MOVED_TO)) {
        return QStringLiteral("create");
    }
    return QStringLiteral("remove");
}
} // namespace

AccessWatch::AccessWatch(const QStringList& paths)
    : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    , m_paths(paths) {
    for (const QString& path : paths) {
        const int watch = m_fd < 0 ? -1
                                   : inotify_add_watch(m_fd, QFile::encodeName(path).constData(),
                                                       kEvents | IN_DONT_FOLLOW);
        if (watch < 0 && m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
        m_watches.append(watch);
    }
}

AccessWatch::~AccessWatch() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

QStringList AccessWatch::events() {
    QStringList seen;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t got = m_fd < 0 ? -1 : ::read(m_fd, buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            const qsizetype which = m_watches.indexOf(event->wd);
            QString path = which >= 0 ? m_paths[which] : QStringLiteral("?");
            if (event->len > 0) {
                path += QLatin1Char('/') + QFile::decodeName(event->name);
            }
            if (!(event->mask & IN_IGNORED)) {
                seen.append(what(event->mask) + QLatin1Char(' ') + path);
            }
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    return seen;
}

} // namespace quillet::test
