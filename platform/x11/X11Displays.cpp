/*
 * Walks RandR's CRTCs and asks the server about each one and its first output. A missing
 * extension, an old version or a failed reply leaves the list shorter or empty instead of raising
 * an error, and an empty list becomes one entry for the root window, so callers get at least one
 * display.
 */
#include "X11Displays.h"

#include <xcb/randr.h>

namespace quillet::x11 {

std::vector<X11Display> listDisplays(X11Connection& connection) {
    std::vector<X11Display> displays;
    xcb_connection_t* c = connection.get();
    if (connection.hasExtension(&xcb_randr_id)) {
        XcbReply<xcb_randr_query_version_reply_t> version(
            xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 3), nullptr));
        XcbReply<xcb_randr_get_screen_resources_current_reply_t> resources;
        // The request below exists since RandR 1.3 and returns the known state without probing the
        // monitors. Version 1.2 fails this test and ends in the fallback; any 2.x passes.
        if (version && (version->major_version > 1 || version->minor_version >= 3)) {
            resources.reset(xcb_randr_get_screen_resources_current_reply(
                c, xcb_randr_get_screen_resources_current(c, connection.root()), nullptr));
        }
        if (resources) {
            const xcb_randr_crtc_t* crtcs =
                xcb_randr_get_screen_resources_current_crtcs(resources.get());
            int count = xcb_randr_get_screen_resources_current_crtcs_length(resources.get());
            for (int i = 0; i < count; ++i) {
                XcbReply<xcb_randr_get_crtc_info_reply_t> info(xcb_randr_get_crtc_info_reply(
                    c, xcb_randr_get_crtc_info(c, crtcs[i], resources->config_timestamp), nullptr));
                // A CRTC that is switched off has no mode and no outputs. The output count must be
                // tested here, as outputs[0] is read below.
                if (!info || info->mode == XCB_NONE || info->num_outputs == 0 || info->width == 0 ||
                    info->height == 0) {
                    continue;
                }
                X11Display display;
                display.crtc = crtcs[i];
                display.geometry = QRect(info->x, info->y, info->width, info->height);
                const xcb_randr_output_t* outputs = xcb_randr_get_crtc_info_outputs(info.get());
                XcbReply<xcb_randr_get_output_info_reply_t> output(xcb_randr_get_output_info_reply(
                    c, xcb_randr_get_output_info(c, outputs[0], resources->config_timestamp),
                    nullptr));
                // Without a reply the display is kept with an empty name; its geometry is still
                // good for capture.
                if (output) {
                    // The name in the reply is not zero-terminated, so its length is passed along.
                    display.name = QString::fromUtf8(
                        reinterpret_cast<const char*>(xcb_randr_get_output_info_name(output.get())),
                        xcb_randr_get_output_info_name_length(output.get()));
                }
                displays.push_back(display);
            }
        }
    }
    if (displays.empty()) {
        const xcb_screen_t& screen = connection.screen();
        displays.push_back({0, QStringLiteral("screen"),
                            QRect(0, 0, screen.width_in_pixels, screen.height_in_pixels)});
    }
    return displays;
}

} // namespace quillet::x11
