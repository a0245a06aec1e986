#pragma once

#include "base/Error.h"

#include <QString>
#include <functional>
#include <memory>
#include <pulse/pulseaudio.h>
#include <vector>

namespace quillet::pulse {

Error pulseError(const QString& description);

struct OperationUnref {
    void operator()(pa_operation* operation) const noexcept { pa_operation_unref(operation); }
};
// An operation we hold on to (or let go of at once: the server finishes it
// either way).
using PulseOperation = std::unique_ptr<pa_operation, OperationUnref>;

// One connection to the sound server with its own event thread (a threaded
// main loop). Blocking members must not be called on that thread; callbacks
// of streams run on it, with the loop's lock held.
class PulseConnection {
public:
    // Connects and waits until the server answers. Throws Error.
    PulseConnection();
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    // Holds the loop's lock for a scope.
    class Lock {
    public:
        explicit Lock(PulseConnection& c)
            : m_loop(c.m_loop.get()) {
            pa_threaded_mainloop_lock(m_loop);
        }
        ~Lock() { pa_threaded_mainloop_unlock(m_loop); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* m_loop;
    };

    pa_context* context() const { return m_context.get(); }
    // Under the lock: sleeps until signal() is called on the loop thread.
    void wait() { pa_threaded_mainloop_wait(m_loop.get()); }
    void signal() { pa_threaded_mainloop_signal(m_loop.get(), 0); }
    // Under the lock: the connection is up.
    bool isReady() const;
    QString lastError() const;

    // Called once, on the loop thread, when the server goes away.
    void setLostHandler(std::function<void()> lost);

    // Under the lock: runs the operation to its end.
    void await(pa_operation* operation);

    struct Source {
        QString name;
        QString description;
        bool isMonitor = false;
    };
    // Blocking queries.
    std::vector<Source> sources();
    QString defaultSourceName();
    // The monitor source of the default sink.
    QString defaultSinkMonitor();

private:
    void connect();
    void shutDown();
    static void stateChanged(pa_context* context, void* self);

    struct LoopDeleter {
        void operator()(pa_threaded_mainloop* loop) const noexcept {
            pa_threaded_mainloop_stop(loop);
            pa_threaded_mainloop_free(loop);
        }
    };
    struct ContextDeleter {
        void operator()(pa_context* context) const noexcept {
            pa_context_disconnect(context);
            pa_context_unref(context);
        }
    };
    std::unique_ptr<pa_threaded_mainloop, LoopDeleter> m_loop;
    std::unique_ptr<pa_context, ContextDeleter> m_context;
    std::function<void()> m_lost;
    bool m_wasReady = false;
    bool m_reportedLoss = false;
};

} // namespace quillet::pulse
