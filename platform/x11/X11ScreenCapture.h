#pragma once

#include "ScreenMapping.h"
#include "base/Error.h"
#include "base/MediaTime.h"
#include "capture/ContentFilter.h"
#include "capture/SampleBuffer.h"
#include "capture/ScreenSource.h"
#include "platform/screen/WakeEvent.h"

#include <QRect>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <xcb/xcb.h>

namespace quillet::x11 {

struct SharedFrame;

// What the screen part of a stream records on X11.
struct CaptureTarget {
    enum class Kind { display, window };
    Kind kind = Kind::display;
    uint32_t crtc = 0;     // display: the RandR CRTC
    QString displayName;   // display: its output name
    QRect displayGeometry; // display: where it was when the filter was made (device pixels)
    // display: the part of it recorded, in root device pixels; empty for the
    // whole. One read of that rectangle, so an area costs less than its
    // display, never a second capture.
    QRect crop;
    xcb_window_t window = 0; // window: the client window
    ScreenMapping mapping;   // for the frames' rectangles in logical pixels
};

// The capture thread of one stream's screen part on X11: MIT-SHM grabs of a
// display's region, or XComposite of one window following its moves and
// resizes; XDamage tells complete frames from idle ones, and the XFixes
// cursor is blended in. A display is read straight into frames the server
// shares with us, and only where it changed since the picture such a frame
// held; its frames say where they differ from the one before. Frames keep to a fixed grid of the
// host clock, one per frame interval, each stamped with its slot's time, so a frame taken late
// never delays the next (FrameGrid); a change after a still moment is taken as soon as it is
// allowed (an interval after the last picture) rather than at the next slot. It has a connection of
// its own, so it never waits for Qt.
class X11ScreenCapture final : public ScreenSource {
public:
    X11ScreenCapture(CaptureTarget target, ScreenSettings settings);
    ~X11ScreenCapture() override;
    X11ScreenCapture(const X11ScreenCapture&) = delete;
    X11ScreenCapture& operator=(const X11ScreenCapture&) = delete;

    // What a content filter asks to record, checked against this session.
    // Main thread. Throws Error (no X11 session, no such window or display).
    static CaptureTarget targetFor(const ContentFilter& filter);
    // The source for that filter. Main thread. Throws Error as targetFor().
    static std::unique_ptr<X11ScreenCapture> forFilter(const ContentFilter& filter,
                                                       const ScreenSettings& settings) {
        return std::make_unique<X11ScreenCapture>(targetFor(filter), settings);
    }

    void start(FrameHandler frames, FailureHandler failed) override;
    void stop() override;
    void update(const ScreenSettings& settings) override;

private:
    struct Session;
    void run(Session& session);
    // The display's current picture in a frame of the session's, read where
    // it changed since the picture the frame held; none when the server
    // refused.
    static std::shared_ptr<SharedFrame> readDisplay(Session& s, const QRect& rect, bool cursor);

    CaptureTarget m_source;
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
