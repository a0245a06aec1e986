/*
 * Listens for raw button presses on a private X connection and turns them into the pressed signal.
 * The constructor checks platform, connection, extension and version in turn and stops at the
 * first that fails, leaving m_notifier null, which is what active() tests. Otherwise the notifier
 * calls readEvents() from Qt's event loop when the socket has data.
 */
#include "OutsideClickMonitor.h"

#include <QCursor>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

namespace quillet {

namespace {
// xcb allocates replies and events with malloc, so they need free, not delete.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;
} // namespace

void OutsideClickMonitor::Disconnect::operator()(xcb_connection_t* c) const {
    xcb_disconnect(c);
}

OutsideClickMonitor::OutsideClickMonitor(QObject* parent)
    : QObject(parent) {
    if (QGuiApplication::platformName() != u"xcb") {
        return;
    }
    m_connection.reset(xcb_connect(nullptr, nullptr));
    xcb_connection_t* c = m_connection.get();
    if (xcb_connection_has_error(c)) {
        m_connection.reset();
        return;
    }
    // This reply belongs to the connection's cache and must not be freed, hence no Reply around
    // it.
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_input_id);
    if (!ext || !ext->present) {
        return;
    }
    m_opcode = ext->major_opcode;
    // Raw events reach every client that announced XInput 2.1 or later, even
    // while another client grabs the pointer.
    Reply<xcb_input_xi_query_version_reply_t> version(
        xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
    if (!version || (version->major_version < 2) ||
        (version->major_version == 2 && version->minor_version < 1)) {
        return;
    }
    // The request expects the mask words directly behind the header; the 1 is their count.
    struct {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS};
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_input_xi_select_events(c, root, 1, &selection.head);
    // Requests are buffered; without the flush the selection might not reach the server.
    xcb_flush(c);
    m_notifier =
        std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &OutsideClickMonitor::readEvents);
}

// Members go in reverse order, so the notifier is gone before the connection closes its
// descriptor.
OutsideClickMonitor::~OutsideClickMonitor() = default;

void OutsideClickMonitor::readEvents() {
    xcb_connection_t* c = m_connection.get();
    bool click = false;
    // Drains the queue, because events xcb has already read from the socket would not wake the
    // notifier again.
    while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
        // The mask removes the bit that marks events sent by another client.
        if ((event->response_type & 0x7F) != XCB_GE_GENERIC) {
            continue;
        }
        const auto* ge = reinterpret_cast<const xcb_ge_generic_event_t*>(event.get());
        if (ge->extension != m_opcode || ge->event_type != XCB_INPUT_RAW_BUTTON_PRESS) {
            continue;
        }
        const auto* raw = reinterpret_cast<const xcb_input_raw_button_press_event_t*>(ge);
        // Left and right buttons only; wheel steps are buttons 4 to 7.
        if (raw->detail == 1 || raw->detail == 3) {
            click = true;
        }
    }
    // A broken connection's socket can stay readable, which would call this slot endlessly.
    if (xcb_connection_has_error(c)) {
        m_notifier->setEnabled(false);
        return;
    }
    // Several presses read in one pass give one signal.
    if (click) {
        emit pressed(QCursor::pos());
    }
}

} // namespace quillet
