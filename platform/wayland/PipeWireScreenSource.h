#pragma once

#include "PipeWireCapture.h"
#include "capture/ScreenSource.h"
#include "platform/screen/PixelBufferPool.h"
#include "platform/screen/WakeEvent.h"

#include <QRectF>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace quillet::wayland {

// What the screen part of a stream records on Wayland: a portal stream
// already connected, and where it is.
struct PipeWireTarget {
    std::shared_ptr<PipeWireCapture> capture;
    // The content in points: a display's place and size as the portal says;
    // a window's size (its place is the top left of the screen, as Wayland
    // tells nobody where another application's window is).
    QRectF rect;
    // Device pixels per point.
    double scale = 1.0;
    bool window = false;
    // The part of the monitor's pictures recorded (an area), in their
    // pixels; empty for the whole. `rect` is then the area's.
    QRect crop;
    // The cursor comes as metadata, to be drawn in (or not) by us.
    bool cursorMetadata = false;
    // Called once, on any thread, when the source lets go of the stream.
    std::function<void()> released;
};

// The capture thread of one stream's screen part on Wayland. PipeWire sends
// a picture only when the screen changed, so this thread makes the frames:
// complete when a new picture (or, with the cursor drawn in, a cursor move)
// arrived since the last frame, idle once per interval while nothing does,
// each scaled to exactly the configured size and stamped on the host clock.
// A change after a still moment is taken as soon as it is allowed. When the
// stream ends (the user stopped sharing, the window closed) it fails once.
// Where the desktop offers no cursor metadata the cursor is its own, drawn
// in or left out for the whole recording: switching it is refused.
class PipeWireScreenSource final : public ScreenSource {
public:
    PipeWireScreenSource(PipeWireTarget target, ScreenSettings settings);
    ~PipeWireScreenSource() override;
    PipeWireScreenSource(const PipeWireScreenSource&) = delete;
    PipeWireScreenSource& operator=(const PipeWireScreenSource&) = delete;

    void start(FrameHandler frames, FailureHandler failed) override;
    void stop() override;
    void update(const ScreenSettings& settings) override;

private:
    void run();
    void release();

    PipeWireTarget m_target;
    FrameHandler m_frames;
    FailureHandler m_failed;

    std::mutex m_mutex;
    WakeEvent m_wake;
    ScreenSettings m_settings;
    bool m_stopping = false;

    PixelBufferPool m_pool;
    std::thread m_thread;
};

} // namespace quillet::wayland
