// The frame-counting painter: the benchmark's screen content full screen,
// frame n shown at n / rate seconds with its number in the top blocks, put
// on an override-redirect window with MIT-SHM (no copy through the socket,
// no toolkit in between). A recording of it tells exactly which capture slots
// got a new picture, which repeated one and which were lost.
//   writer_counter [--rate=120] [--still]
// Prints "ready" once frame 0 is on screen. It always shows the frame of the
// current time: after a stall (SIGSTOP, a busy host) it skips ahead instead
// of racing through the frames it missed.
#include "ScreenContent.h"
#include "platform/x11/X11Connection.h"

#include <QByteArray>
#include <QGuiApplication>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <thread>
#include <vector>
#include <xcb/shm.h>

using namespace quillet;

namespace {

using Clock = std::chrono::steady_clock;

// One shared memory segment the server reads a frame from.
struct Segment {
    int id = -1;
    uint8_t* data = nullptr;
    xcb_shm_seg_t seg = 0;
    bool busy = false; // a put from it has not completed yet
};

bool attach(x11::X11Connection& c, Segment& s, size_t size) {
    s.id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (s.id < 0) {
        return false;
    }
    void* address = shmat(s.id, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(s.id, IPC_RMID, nullptr);
        return false;
    }
    s.data = static_cast<uint8_t*>(address);
    s.seg = xcb_generate_id(c.get());
    x11::XcbReply<xcb_generic_error_t> error(
        xcb_request_check(c.get(), xcb_shm_attach_checked(c.get(), s.seg, s.id, 0)));
    // Removed once both sides have let go, also when we are killed.
    shmctl(s.id, IPC_RMID, nullptr);
    return !error;
}

} // namespace

int main(int argc, char** argv) {
    // Only for ScreenContent's text, drawn once.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    double rate = 120;
    bool still = false;
    for (int i = 1; i < argc; ++i) {
        QByteArray a(argv[i]);
        if (a.startsWith("--rate=")) {
            rate = std::max(1.0, a.mid(7).toDouble());
        } else if (a == "--still") {
            still = true;
        }
    }
    try {
        auto c = x11::X11Connection::open();
        const xcb_screen_t& screen = c->screen();
        const int width = screen.width_in_pixels;
        const int height = screen.height_in_pixels;
        if (!c->hasExtension(&xcb_shm_id) || c->bitsPerPixel(screen.root_depth) != 32) {
            std::fprintf(stderr, "writer_counter: needs MIT-SHM and 32-bit pixels\n");
            return 1;
        }
        const uint8_t completion =
            xcb_get_extension_data(c->get(), &xcb_shm_id)->first_event + XCB_SHM_COMPLETION;
        const size_t size = static_cast<size_t>(width) * height * 4;
        Segment segments[2];
        for (Segment& s : segments) {
            if (!attach(*c, s, size)) {
                std::fprintf(stderr, "writer_counter: no shared memory\n");
                return 1;
            }
        }
        const xcb_window_t window = xcb_generate_id(c->get());
        const uint32_t values[] = {1u};
        xcb_create_window(c->get(), XCB_COPY_FROM_PARENT, window, c->root(), 0, 0,
                          static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen.root_visual,
                          XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(c->get(), window);
        const xcb_gcontext_t gc = xcb_generate_id(c->get());
        xcb_create_gc(c->get(), gc, window, 0, nullptr);

        bench::ScreenContent content(width, height);
        const auto start = Clock::now();
        const auto period = std::chrono::duration<double>(1.0 / rate);
        int64_t shown = -1;
        int next = 0;
        bool announced = false;
        while (!c->hasError()) {
            const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
            const int64_t n = still ? 0 : static_cast<int64_t>(std::floor(elapsed * rate));
            if (n == shown) {
                if (!announced && elapsed > 0.3) {
                    announced = true;
                    std::printf("ready\n");
                    std::fflush(stdout);
                }
                std::this_thread::sleep_until(
                    start + std::chrono::duration_cast<Clock::duration>(period * (n + 1)));
                continue;
            }
            Segment& s = segments[next];
            next = 1 - next;
            // The server may still be reading this segment's last frame.
            while (s.busy) {
                x11::XcbReply<xcb_generic_event_t> event(xcb_wait_for_event(c->get()));
                if (!event) {
                    return 1;
                }
                if ((event->response_type & 0x7f) == completion) {
                    const auto* done = reinterpret_cast<xcb_shm_completion_event_t*>(event.get());
                    for (Segment& any : segments) {
                        if (any.seg == done->shmseg) {
                            any.busy = false;
                        }
                    }
                }
            }
            content.render(n, s.data, width * 4);
            xcb_shm_put_image(c->get(), window, gc, static_cast<uint16_t>(width),
                              static_cast<uint16_t>(height), 0, 0, static_cast<uint16_t>(width),
                              static_cast<uint16_t>(height), 0, 0, screen.root_depth,
                              XCB_IMAGE_FORMAT_Z_PIXMAP, 1, s.seg, 0);
            s.busy = true;
            c->flush();
            shown = n;
        }
    } catch (const Error& e) {
        std::fprintf(stderr, "writer_counter: %s\n", e.what());
        return 1;
    }
    return 0;
}
