#pragma once

#include "SampleBuffer.h"
#include "StreamConfiguration.h"
#include "base/Error.h"
#include "base/MediaTime.h"

#include <functional>

namespace quillet {

// What the screen part of a capture stream delivers.
struct ScreenSettings {
    int width = 0;
    int height = 0;
    MediaTime frameInterval = MediaTime(1, 60);
    bool showsCursor = true;
    // Nothing is read or delivered meanwhile.
    bool paused = false;

    bool operator==(const ScreenSettings&) const = default;

    static ScreenSettings from(const StreamConfiguration& c) {
        return {c.width, c.height, c.minimumFrameInterval, c.showsCursor, c.paused};
    }
};

// The screen part of a capture stream: one display or one window, as the
// desktop lets us read it. It delivers frames of exactly the configured size
// on a thread of its own, pictures at most once per frame interval: complete
// (with pixels) when something changed since the last frame delivered, idle
// (no pixels) once per interval while nothing does, blank with a rectangle of
// zero size while a window cannot be seen. Every frame is stamped on the host
// clock and carries the content's rectangle in points.
class ScreenSource {
public:
    // Returns false when the receiver cannot take the frame now; the change it
    // carried is then delivered with a later frame.
    using FrameHandler = std::function<bool(SampleBuffer&& frame)>;
    // Called once, on the source's thread, when the capture ends by itself.
    using FailureHandler = std::function<void(const Error& error)>;

    virtual ~ScreenSource() = default;

    // Prepares the source and starts its thread. May block for a few round
    // trips to the desktop: call it off the main thread. Throws Error; a
    // source starts at most once.
    virtual void start(FrameHandler frames, FailureHandler failed) = 0;
    // Joins the thread; no frame is delivered after it returns.
    virtual void stop() = 0;
    // Holds from the next frame on. Any thread. Throws Error, changing
    // nothing, when the source cannot make the change (a cursor the desktop
    // draws into the picture itself cannot be taken out).
    virtual void update(const ScreenSettings& settings) = 0;
};

} // namespace quillet
