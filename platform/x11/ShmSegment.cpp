#include "ShmSegment.h"

#include <sys/ipc.h>
#include <sys/shm.h>

namespace quillet::x11 {

std::unique_ptr<ShmSegment> ShmSegment::make(X11Connection& c, size_t size) {
    int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id < 0) {
        return nullptr;
    }
    void* address = shmat(id, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return nullptr;
    }
    xcb_shm_seg_t seg = xcb_generate_id(c.get());
    XcbReply<xcb_generic_error_t> error(
        xcb_request_check(c.get(), xcb_shm_attach_checked(c.get(), seg, id, 0)));
    shmctl(id, IPC_RMID, nullptr);
    if (error) {
        shmdt(address);
        return nullptr;
    }
    return std::unique_ptr<ShmSegment>(
        new ShmSegment(c, seg, static_cast<uint8_t*>(address), size));
}

ShmSegment::~ShmSegment() {
    if (m_connection) {
        xcb_shm_detach(m_connection->get(), m_seg);
        m_connection->flush();
    }
    shmdt(m_address);
}

} // namespace quillet::x11
