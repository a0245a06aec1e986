/*
 * Runs a loop that connects, subscribes to source and server events, and sleeps until the
 * connection is lost or the watch is destroyed. The lost handler and the destructor each set a
 * flag under m_mutex and wake it through m_wake. The mutex is free while connecting and while
 * m_changed runs.
 */
#include "PulseSourceWatch.h"

#include "PulseConnection.h"

#include <chrono>
#include <memory>

namespace quillet::pulse {

namespace {
constexpr auto retryInterval = std::chrono::seconds(3);
} // namespace

PulseSourceWatch::PulseSourceWatch(std::function<void()> changed)
    : m_changed(std::move(changed))
    , m_thread([this] { run(); }) {}

PulseSourceWatch::~PulseSourceWatch() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void PulseSourceWatch::run() {
    bool everConnected = false;
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        std::unique_ptr<PulseConnection> connection;
        lock.unlock();
        try {
            connection = std::make_unique<PulseConnection>();
        } catch (const Error&) {
        }
        if (connection) {
            // Runs on the connection's loop thread, which cannot close its own connection, so it
            // only leaves a flag for run().
            connection->setLostHandler([this] {
                {
                    std::lock_guard guard(m_mutex);
                    m_lost = true;
                }
                m_wake.notify_all();
            });
            PulseConnection::Lock loop(*connection);
            pa_context_set_subscribe_callback(
                connection->context(),
                [](pa_context*, pa_subscription_event_type_t, uint32_t, void* self) {
                    static_cast<PulseSourceWatch*>(self)->m_changed();
                },
                this);
            PulseOperation(
                pa_context_subscribe(connection->context(),
                                     static_cast<pa_subscription_mask_t>(
                                         PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER),
                                     nullptr, nullptr));
        }
        // A server that came back (or came at all) may bring other sources.
        if (connection && everConnected) {
            m_changed();
        }
        everConnected = everConnected || connection;
        lock.lock();
        if (connection) {
            // The flags are tested before sleeping, so a loss flagged before this point is not
            // missed.
            m_wake.wait(lock, [this] { return m_stopping || m_lost; });
            const bool lost = m_lost;
            m_lost = false;
            // The lost handler takes m_mutex with the loop's lock held; taking the two in the
            // opposite order here could deadlock.
            lock.unlock();
            {
                PulseConnection::Lock loop(*connection);
                pa_context_set_subscribe_callback(connection->context(), nullptr, nullptr);
            }
            connection.reset();
            if (lost) {
                m_changed();
            }
            lock.lock();
        }
        // Reached after a failed try and after a loss alike; m_stopping cuts the pause short.
        m_wake.wait_for(lock, retryInterval, [this] { return m_stopping; });
    }
}

} // namespace quillet::pulse
