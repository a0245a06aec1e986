#include "X11PressMonitor.h"

#include <QCursor>
#include <QSocketNotifier>
#include <xcb/xinput.h>

namespace quillet::x11 {

X11PressMonitor::X11PressMonitor(QObject* parent)
    : PressMonitor(parent) {
    try {
        m_connection = X11Connection::open();
    } catch (const Error&) {
        return;
    }
    xcb_connection_t* c = m_connection->get();
    if (!m_connection->hasExtension(&xcb_input_id)) {
        return;
    }
    m_opcode = xcb_get_extension_data(c, &xcb_input_id)->major_opcode;
    // Raw events reach every client that announced XInput 2.1 or later, even
    // while another client grabs the pointer.
    XcbReply<xcb_input_xi_query_version_reply_t> version(
        xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
    if (!version || version->major_version < 2 ||
        (version->major_version == 2 && version->minor_version < 1)) {
        return;
    }
    struct {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS};
    xcb_input_xi_select_events(c, m_connection->root(), 1, &selection.head);
    m_connection->flush();
    m_notifier =
        std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &X11PressMonitor::readEvents);
}

X11PressMonitor::~X11PressMonitor() = default;

void X11PressMonitor::readEvents() {
    xcb_connection_t* c = m_connection->get();
    bool click = false;
    while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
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
    if (m_connection->hasError()) {
        m_notifier->setEnabled(false);
        return;
    }
    if (click) {
        emit pressed(QCursor::pos());
    }
}

} // namespace quillet::x11
