/*
 * Turns blocked termination signals into Qt signals: the constructor opens a signalfd, a notifier
 * watches it, and read empties it. blockInEveryThread must have run first, or the object stays
 * inactive.
 */
#include "TerminationSignals.h"

#include <QSocketNotifier>
#include <csignal>
#include <sys/signalfd.h>
#include <unistd.h>

namespace quillet {

namespace {
sigset_t terminationSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}
} // namespace

void TerminationSignals::blockInEveryThread() {
    const sigset_t set = terminationSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent) {
    const sigset_t set = terminationSet();
    sigset_t blocked;
    // With no new set this only reads the mask; SIGTERM stands for all three, which are blocked
    // together.
    if (pthread_sigmask(SIG_BLOCK, nullptr, &blocked) != 0 || !sigismember(&blocked, SIGTERM)) {
        return;
    }
    m_fd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (m_fd < 0) {
        // Left blocked without a reader, the signals would stay pending and could not end the
        // process.
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &TerminationSignals::read);
}

TerminationSignals::~TerminationSignals() {
    // The notifier goes first, so it does not watch a closed descriptor.
    m_notifier.reset();
    if (m_fd >= 0) {
        ::close(m_fd);
        const sigset_t set = terminationSet();
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    }
}

void TerminationSignals::read() {
    signalfd_siginfo info{};
    // Several signals can be waiting at one wake-up; the non-blocking read fails once none is
    // left, which ends the loop.
    while (::read(m_fd, &info, sizeof info) == ssize_t(sizeof info)) {
        emit received(int(info.ssi_signo));
    }
}

} // namespace quillet
