#pragma once

#include "ScreenMapping.h"
#include "WakeEvent.h"
#include "base/Error.h"
#include "base/MediaTime.h"
#include "capture/SampleBuffer.h"

#include <QRect>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <xcb/xcb.h>

namespace quillet::x11 {

// What the screen part of a stream records.
struct ScreenSource {
    enum class Kind { display, window };
    Kind kind = Kind::display;
    uint32_t crtc = 0;       // display: the RandR CRTC
    QString displayName;     // display: its output name
    QRect displayGeometry;   // display: where it was when the filter was made (device pixels)
    xcb_window_t window = 0; // window: the client window
    ScreenMapping mapping;   // for the frames' rectangles in logical pixels
};

struct ScreenSettings {
    int width = 0;
    int height = 0;
    MediaTime frameInterval = MediaTime(1, 60);
    bool showsCursor = true;

    bool operator==(const ScreenSettings&) const = default;
};

// The capture thread of one stream's screen part. It delivers frames of
// exactly the configured size, pictures at most once per frame interval:
// complete (with pixels) when something changed since the last frame
// delivered, idle (no pixels) once per interval while nothing does; an
// unmapped window gives blank frames with a rectangle of zero size. A change
// after a still moment is taken as soon as it is allowed rather than at the
// next tick. It has a connection of its own, so it never waits for Qt.
class X11ScreenCapture {
public:
    // Returns false when the receiver cannot take the frame now; the change it
    // carried is then delivered with a later frame.
    using FrameHandler = std::function<bool(SampleBuffer&& frame)>;
    // Called once, on the capture thread, when the capture ends by itself.
    using FailureHandler = std::function<void(const Error& error)>;

    X11ScreenCapture(ScreenSource source, ScreenSettings settings, FrameHandler frames,
                     FailureHandler failed);
    ~X11ScreenCapture();
    X11ScreenCapture(const X11ScreenCapture&) = delete;
    X11ScreenCapture& operator=(const X11ScreenCapture&) = delete;

    // Connects, prepares the source and starts the thread. Blocks for a few
    // round trips: call it off the main thread. Throws Error.
    void start();
    // Joins the thread; no frame is delivered after it returns.
    void stop();
    // Holds from the next frame on.
    void update(const ScreenSettings& settings);

private:
    struct Session;
    void run(Session& session);

    ScreenSource m_source;
    FrameHandler m_frames;
    FailureHandler m_failed;

    std::mutex m_mutex;
    WakeEvent m_wake;
    ScreenSettings m_settings;
    bool m_stopping = false;

    std::unique_ptr<Session> m_session;
    std::thread m_thread;
};

} // namespace quillet::x11
