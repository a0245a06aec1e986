#pragma once

#include <QObject>
#include <memory>

class QSocketNotifier;

namespace quillet {

// SIGTERM, SIGINT and SIGHUP (a logout, Ctrl+C, a closed terminal) as a Qt
// signal on the main thread, instead of the default of dying on the spot.
// The signals are blocked in every thread and read from a signalfd, so no
// code runs inside a signal handler. One per process, on the main thread.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // Blocks the signals in the calling thread and every thread made after:
    // call it first thing in main, before Qt starts threads of its own.
    static void blockInEveryThread();

    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // False when the signals could not be taken over; they then end the
    // process as before.
    bool active() const { return m_fd >= 0; }

signals:
    void received(int signal);

private:
    void read();

    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace quillet
