#pragma once

#include "MediaComposition.h"
#include "PixelBuffer.h"
#include "base/Error.h"
#include "base/MediaTime.h"

#include <QRegion>
#include <QSize>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace quillet {

// What a compositor is told for a span of the composition; compositors
// derive their own with what they need.
struct VideoCompositionInstruction {
    virtual ~VideoCompositionInstruction() = default;

    MediaTimeRange timeRange;
    bool enablePostProcessing = false;
    bool containsTweening = true;
    // 0: no track is passed through untouched.
    int32_t passthroughTrackID = 0;
    // The tracks whose frames every request carries.
    std::vector<int32_t> requiredSourceTrackIDs;
};

// A frame a compositor made.
struct ComposedFrame {
    std::shared_ptr<const PixelBuffer> pixels;
    // Where it differs from the frame the compositor made for the previous
    // request of the same export, when it knows: an empty region means the
    // same picture again. Absent: it may differ anywhere.
    std::optional<QRegion> changedSincePrevious;
};

// One output frame asked of a compositor, answered exactly once, from any
// thread. All frames are BGRA (B, G, R, A bytes in memory).
class VideoCompositionRequest {
public:
    virtual ~VideoCompositionRequest() = default;

    virtual MediaTime compositionTime() const = 0;
    virtual std::shared_ptr<const VideoCompositionInstruction> instruction() const = 0;
    // The frame of that composition track shown at compositionTime(); null
    // when the track shows nothing then (an empty segment) or is unknown.
    // The same picture comes as the same buffer.
    virtual std::shared_ptr<const PixelBuffer> sourceFrame(int32_t trackID) const = 0;
    // A buffer of the render size to compose into, or null when none can be
    // had. Its contents are whatever it held last: buffers are reused.
    virtual std::shared_ptr<PixelBuffer> newPixelBuffer() = 0;

    virtual void finish(ComposedFrame frame) = 0;
    virtual void finish(const Error& error) = 0;
};

// Makes every output frame of an export from the source frames. The
// platform creates one for each export and hands it every request in time
// order; the compositor answers them in the same order.
class VideoCompositor {
public:
    virtual ~VideoCompositor() = default;
    // Returns at once; the answer comes later, on the compositor's thread.
    virtual void startRequest(std::shared_ptr<VideoCompositionRequest> request) = 0;
};

// How the video of a composition is made: one frame every frameDuration, of
// renderSize, each made by the compositor following the instruction that
// covers its time.
struct VideoComposition {
    QSize renderSize;
    MediaTime frameDuration;
    std::function<std::unique_ptr<VideoCompositor>()> makeCompositor;
    std::vector<std::shared_ptr<const VideoCompositionInstruction>> instructions;
    // Tracks whose pictures the compositor only ever draws smaller than
    // this size covers: the platform may hand them over scaled down, aspect
    // kept, to any size that still covers it (never scaled up), which spares
    // converting and scaling pixels that would be thrown away.
    std::map<int32_t, QSize> sourceCoverSizes;
};

} // namespace quillet
