#pragma once

#include "AudioBuffer.h"
#include "PixelBuffer.h"
#include "StreamOutputType.h"
#include "base/MediaTime.h"

#include <QRectF>
#include <QRegion>
#include <memory>
#include <optional>
#include <vector>

namespace quillet {

// What a screen sample says about itself. `status` holds a FrameStatus value;
// it is optional (and an int) because a stream may omit or garble it, and the
// writer must drop such frames.
struct FrameInfo {
    std::optional<int> status;
    std::optional<QRectF> contentRect; // the captured content on screen, in points
    // Where the picture differs from the previous complete frame of the same
    // track, in pixels, when the source knows; absent means anywhere.
    std::optional<QRegion> changedArea;
};

// One sample of a capture stream: a screen frame or a run of audio. Times are
// host times (HostClock seconds) at a nanosecond timescale.
struct SampleBuffer {
    StreamOutputType type = StreamOutputType::screen;
    bool valid = true;
    bool dataReady = true;
    MediaTime presentationTime;
    MediaTime duration;
    MediaTime decodeTime;
    // Screen samples: one entry describing the frame. Empty means "no
    // attachments", which the writer drops.
    std::vector<FrameInfo> attachments;
    // Screen samples with complete status carry their pixels.
    std::shared_ptr<const PixelBuffer> pixels;
    // Audio and microphone samples.
    std::shared_ptr<const AudioBuffer> audio;
    // Screen samples: the encoder makes this frame a keyframe (the first
    // one after a pause), so the movie can be cut and played from there.
    bool keyFrame = false;

    // A copy sharing the same payload with new timing.
    SampleBuffer withTiming(MediaTime pts, MediaTime dur, MediaTime dts) const {
        SampleBuffer copy = *this;
        copy.presentationTime = pts;
        copy.duration = dur;
        copy.decodeTime = dts;
        return copy;
    }

    static constexpr int32_t hostTimescale = 1000000000;
};

} // namespace quillet
