/*
 * Checks that the server has XInput 2.1 or later, then selects raw events for all master devices
 * on the root window.
 */
#include "X11RawInput.h"

#include <xcb/xinput.h>

namespace quillet::x11 {

std::optional<uint8_t> selectRawInput(X11Connection& connection, uint32_t mask) {
    xcb_connection_t* c = connection.get();
    if (!connection.hasExtension(&xcb_input_id)) {
        return std::nullopt;
    }
    // Raw events reach every client that announced XInput 2.1 or later, even
    // while another client grabs the device.
    XcbReply<xcb_input_xi_query_version_reply_t> version(
        xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
    // Version 2.0 is turned down, 2.1 and 3.0 pass.
    if (!version || version->major_version < 2 ||
        (version->major_version == 2 && version->minor_version < 1)) {
        return std::nullopt;
    }
    // The request expects the mask words right behind the header; the 1 counts them.
    struct {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, mask};
    // Waits for the server's verdict, so a refusal is known here.
    XcbReply<xcb_generic_error_t> refused(xcb_request_check(
        c, xcb_input_xi_select_events_checked(c, connection.root(), 1, &selection.head)));
    if (refused) {
        return std::nullopt;
    }
    return xcb_get_extension_data(c, &xcb_input_id)->major_opcode;
}

} // namespace quillet::x11
