/*
 * Keeps a non-blocking eventfd counter: signal() adds one, which makes the descriptor poll
 * readable, and clear() reads it back to zero however many signals have piled up.
 */
#include "WakeEvent.h"

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace quillet {

WakeEvent::WakeEvent()
    : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WakeEvent::~WakeEvent() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

void WakeEvent::signal() {
    const uint64_t one = 1;
    if (m_fd >= 0) {
        [[maybe_unused]] ssize_t n = ::write(m_fd, &one, sizeof one);
    }
}

void WakeEvent::clear() {
    uint64_t value = 0;
    if (m_fd >= 0) {
        [[maybe_unused]] ssize_t n = ::read(m_fd, &value, sizeof value);
    }
}

} // namespace quillet
