#include "PulseConnection.h"

#include <QCoreApplication>
#include <mutex>

namespace quillet::pulse {

namespace {

// While a connection is set up, libpulse makes sure the folder of its cookie
// is private by setting the process's umask to 077 for a moment and putting
// back what it found. Two set-ups at once (the device list and the source
// watch at launch) can find each other's 077 and leave it behind for good,
// after which every file the process makes, saved movies and screenshots
// too, is private. So one connection is set up at a time, process-wide, as
// the umask is.
std::mutex& connecting() {
    static std::mutex serial;
    return serial;
}

} // namespace

Error pulseError(const QString& description) {
    return Error(QStringLiteral("PulseAudio"), 1, description);
}

PulseConnection::PulseConnection()
    : m_loop(pa_threaded_mainloop_new()) {
    if (!m_loop) {
        throw pulseError(QCoreApplication::translate(
            "PulseConnection", "Could not start the sound server connection."));
    }
    try {
        connect();
    } catch (...) {
        shutDown();
        throw;
    }
}

void PulseConnection::connect() {
    const std::lock_guard serial(connecting());
    {
        Lock lock(*this);
        m_context.reset(pa_context_new(pa_threaded_mainloop_get_api(m_loop.get()), "Quillet"));
        if (!m_context) {
            throw pulseError(QCoreApplication::translate(
                "PulseConnection", "Could not start the sound server connection."));
        }
        pa_context_set_state_callback(m_context.get(), &PulseConnection::stateChanged, this);
        if (pa_context_connect(m_context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            throw pulseError(QCoreApplication::translate("PulseConnection",
                                                         "The sound server is not available: %1.")
                                 .arg(lastError()));
        }
    }
    if (pa_threaded_mainloop_start(m_loop.get()) < 0) {
        throw pulseError(QCoreApplication::translate(
            "PulseConnection", "Could not start the sound server connection."));
    }
    Lock lock(*this);
    for (;;) {
        pa_context_state_t state = pa_context_get_state(m_context.get());
        if (state == PA_CONTEXT_READY) {
            m_wasReady = true;
            return;
        }
        if (!PA_CONTEXT_IS_GOOD(state)) {
            throw pulseError(QCoreApplication::translate("PulseConnection",
                                                         "The sound server is not available: %1.")
                                 .arg(lastError()));
        }
        wait();
    }
}

// The context goes under the lock, then the loop thread is stopped.
void PulseConnection::shutDown() {
    if (m_context) {
        Lock lock(*this);
        // Disconnecting changes the state too, and stateChanged() would report that as a lost
        // server.
        pa_context_set_state_callback(m_context.get(), nullptr, nullptr);
        m_context.reset();
    }
    // The lock is released by now: stopping joins the loop thread, which could not finish while
    // this thread held it.
    m_loop.reset();
}

PulseConnection::~PulseConnection() {
    shutDown();
}

void PulseConnection::stateChanged(pa_context* context, void* self) {
    auto* c = static_cast<PulseConnection*>(self);
    pa_context_state_t state = pa_context_get_state(context);
    if (c->m_wasReady && !PA_CONTEXT_IS_GOOD(state) && !c->m_reportedLoss) {
        c->m_reportedLoss = true;
        if (c->m_lost) {
            c->m_lost();
        }
    }
    // Also after a loss, so that a sleeping await() wakes and sees that isReady() has turned
    // false.
    c->signal();
}

bool PulseConnection::isReady() const {
    return pa_context_get_state(m_context.get()) == PA_CONTEXT_READY;
}

QString PulseConnection::lastError() const {
    return QString::fromUtf8(pa_strerror(pa_context_errno(m_context.get())));
}

void PulseConnection::setLostHandler(std::function<void()> lost) {
    Lock lock(*this);
    m_lost = std::move(lost);
}

void PulseConnection::await(pa_operation* operation) {
    PulseOperation op(operation);
    // A request that could not be started gives null; the caller's result then stays as it was,
    // usually empty.
    if (!op) {
        return;
    }
    // Other callbacks signal the same loop, so waking up does not mean the operation is done. A
    // lost connection ends the wait without an error.
    while (pa_operation_get_state(op.get()) == PA_OPERATION_RUNNING && isReady()) {
        wait();
    }
}

std::vector<PulseConnection::Source> PulseConnection::sources() {
    struct Query {
        PulseConnection* connection;
        std::vector<Source> sources;
    } query{this, {}};
    Lock lock(*this);
    await(pa_context_get_source_info_list(
        m_context.get(),
        [](pa_context*, const pa_source_info* info, int eol, void* data) {
            auto* q = static_cast<Query*>(data);
            // Each source comes in a call of its own; the closing call has a nonzero eol and no
            // source.
            if (eol == 0 && info) {
                q->sources.push_back(
                    {QString::fromUtf8(info->name),
                     QString::fromUtf8(info->description ? info->description : info->name),
                     info->monitor_of_sink != PA_INVALID_INDEX});
            }
            q->connection->signal();
        },
        &query));
    return query.sources;
}

namespace {
struct ServerQuery {
    PulseConnection* connection;
    QString defaultSink;
    QString defaultSource;
    QString monitor;
};

// Under the lock: the server's default sink and source.
ServerQuery serverDefaults(PulseConnection& connection) {
    ServerQuery query{&connection, {}, {}, {}};
    connection.await(pa_context_get_server_info(
        connection.context(),
        [](pa_context*, const pa_server_info* info, void* data) {
            auto* q = static_cast<ServerQuery*>(data);
            if (info && info->default_sink_name) {
                q->defaultSink = QString::fromUtf8(info->default_sink_name);
            }
            if (info && info->default_source_name) {
                q->defaultSource = QString::fromUtf8(info->default_source_name);
            }
            q->connection->signal();
        },
        &query));
    return query;
}
} // namespace

QString PulseConnection::defaultSourceName() {
    Lock lock(*this);
    return serverDefaults(*this).defaultSource;
}

QString PulseConnection::defaultSinkMonitor() {
    Lock lock(*this);
    ServerQuery query = serverDefaults(*this);
    if (query.defaultSink.isEmpty()) {
        return {};
    }
    const QByteArray sink = query.defaultSink.toUtf8();
    // A second round trip, since the server's info names the sink but not its monitor.
    await(pa_context_get_sink_info_by_name(
        m_context.get(), sink.constData(),
        [](pa_context*, const pa_sink_info* info, int eol, void* data) {
            auto* q = static_cast<ServerQuery*>(data);
            if (eol == 0 && info && info->monitor_source_name) {
                q->monitor = QString::fromUtf8(info->monitor_source_name);
            }
            q->connection->signal();
        },
        &query));
    return query.monitor;
}

} // namespace quillet::pulse
