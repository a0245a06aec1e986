#pragma once

namespace quillet {

// An eventfd that another thread signals to end a poll() early.
class WakeEvent {
public:
    WakeEvent();
    ~WakeEvent();
    WakeEvent(const WakeEvent&) = delete;
    WakeEvent& operator=(const WakeEvent&) = delete;

    int fd() const { return m_fd; }
    void signal();
    void clear();

private:
    int m_fd;
};

} // namespace quillet
