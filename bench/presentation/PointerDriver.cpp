// Moves the X pointer through XTest, as a hand on a mouse would, for the
// overlay benchmark; a process of its own, so its work is not counted as
// the overlay's:
//   presentation_pointer circle SECONDS   round and round, 120 moves a second
//   presentation_pointer drag SECONDS     the left button held along a wave
#include "platform/x11/XcbReply.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace {

struct ConnectionDeleter {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "circle") != 0 && std::strcmp(argv[1], "drag") != 0)) {
        std::fprintf(stderr, "usage: presentation_pointer circle|drag SECONDS\n");
        return 2;
    }
    const bool drag = std::strcmp(argv[1], "drag") == 0;
    const double seconds = std::atof(argv[2]);
    std::unique_ptr<xcb_connection_t, ConnectionDeleter> c(xcb_connect(nullptr, nullptr));
    if (xcb_connection_has_error(c.get())) {
        std::fprintf(stderr, "presentation_pointer: no X server\n");
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c.get())).data;
    const double w = screen->width_in_pixels;
    const double h = screen->height_in_pixels;
    const auto moveTo = [&](double x, double y) {
        xcb_test_fake_input(c.get(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen->root,
                            int16_t(x), int16_t(y), 0);
        xcb_flush(c.get());
    };
    const auto button = [&](uint8_t type) {
        xcb_test_fake_input(c.get(), type, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c.get());
    };

    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    const auto position = [&](double t) {
        if (drag) {
            // Left to right and back in 4 s, a wave up and down.
            const double phase = std::fmod(t / 4, 1.0);
            const double along = phase < 0.5 ? phase * 2 : 2 - phase * 2;
            return std::pair(w * (0.1 + 0.8 * along), h * (0.5 + 0.15 * std::sin(t * 5)));
        }
        // Once round a circle a second and a half.
        const double angle = t * 2 * M_PI / 1.5;
        return std::pair(w / 2 + w * 0.3 * std::cos(angle), h / 2 + h * 0.3 * std::sin(angle));
    };
    auto [x0, y0] = position(0);
    moveTo(x0, y0);
    if (drag) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        button(XCB_BUTTON_PRESS);
    }
    for (int i = 1;; ++i) {
        const auto due = start + std::chrono::microseconds(int64_t(i * 1e6 / 120));
        std::this_thread::sleep_until(due);
        const double t = std::chrono::duration<double>(clock::now() - start).count();
        if (t >= seconds) {
            break;
        }
        const auto [x, y] = position(t);
        moveTo(x, y);
    }
    if (drag) {
        button(XCB_BUTTON_RELEASE);
    }
    // A round trip, so the server has taken everything before we leave.
    quillet::x11::XcbReply<xcb_get_input_focus_reply_t> answered(
        xcb_get_input_focus_reply(c.get(), xcb_get_input_focus(c.get()), nullptr));
    return 0;
}
