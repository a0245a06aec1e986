/*
 * Reports left and right presses anywhere on the display as a pressed() signal with the pointer's
 * position. The constructor opens a connection and selects raw button presses; if either fails no
 * notifier is made, and active() is false. Otherwise the notifier calls readEvents() whenever the
 * socket has data.
 */
#include "X11PressMonitor.h"

#include "X11RawInput.h"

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
    std::optional<uint8_t> opcode =
        selectRawInput(*m_connection, XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS);
    if (!opcode) {
        return;
    }
    m_opcode = *opcode;
    xcb_connection_t* c = m_connection->get();
    m_notifier =
        std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &X11PressMonitor::readEvents);
    // Events that came in with the replies above wait in XCB's queue, where
    // the socket notifier does not see them.
    QMetaObject::invokeMethod(this, &X11PressMonitor::readEvents, Qt::QueuedConnection);
}

X11PressMonitor::~X11PressMonitor() = default;

void X11PressMonitor::readEvents() {
    xcb_connection_t* c = m_connection->get();
    bool click = false;
    // Empties the queue before signalling, so several presses read in one go give a single signal.
    while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
        if ((event->response_type & 0x7F) != XCB_GE_GENERIC) {
            continue;
        }
        const auto* ge = reinterpret_cast<const xcb_ge_generic_event_t*>(event.get());
        // Other extensions send generic events too; the opcode tells them apart.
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
        // The position is asked from Qt now, after the queue is drained, and not taken from the
        // event.
        emit pressed(QCursor::pos());
    }
}

} // namespace quillet::x11
