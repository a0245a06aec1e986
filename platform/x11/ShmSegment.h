#pragma once

#include "X11Connection.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <xcb/shm.h>

namespace quillet::x11 {

// A System V shared memory segment attached to the X server, which writes
// pictures into it with MIT-SHM. It is marked for removal as soon as the
// server holds it, so a crash never leaks it. Made, and detached from the
// server, on the thread that uses its connection.
class ShmSegment {
public:
    // None when the server cannot reach our memory (another machine, a
    // container).
    static std::unique_ptr<ShmSegment> make(X11Connection& connection, size_t size);
    ~ShmSegment();
    ShmSegment(const ShmSegment&) = delete;
    ShmSegment& operator=(const ShmSegment&) = delete;

    xcb_shm_seg_t id() const { return m_seg; }
    uint8_t* data() const { return m_address; }
    size_t size() const { return m_size; }
    // The connection is gone or going, and with it the server's hold: from
    // now on only our own mapping is let go. Any thread.
    void forgetServer() { m_connection = nullptr; }

private:
    ShmSegment(X11Connection& c, xcb_shm_seg_t seg, uint8_t* address, size_t size)
        : m_connection(&c)
        , m_seg(seg)
        , m_address(address)
        , m_size(size) {}
    X11Connection* m_connection;
    xcb_shm_seg_t m_seg;
    uint8_t* m_address;
    size_t m_size;
};

} // namespace quillet::x11
