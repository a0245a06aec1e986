#pragma once

#include "CameraInstruction.h"
#include "CameraPlacement.h"
#include "RecordedCameraClip.h"
#include "annotations/AnnotationTimeline.h"
#include "base/Error.h"
#include "capture/MediaAsset.h"
#include "capture/MediaComposition.h"
#include "capture/VideoComposition.h"

#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillet {

// The edit of one window recording that the export writes out: the whole
// screen movie on one video track, every camera clip at its media time on a
// second, every sound track of the screen movie as it was, and the video
// composition that makes each frame through CameraCompositor. A plain value.
struct CameraComposition {
    MediaComposition composition;
    int32_t screenTrackID = 0;
    // Absent without clips.
    std::optional<int32_t> cameraTrackID;
    // One per clip placed on the camera track, in clip order.
    std::vector<MediaTimeRange> cameraRanges;
    std::vector<int32_t> audioTrackIDs;
    // The screen movie's length; the finished movie lasts exactly as long.
    MediaTime duration;
    VideoComposition video;
    std::shared_ptr<const CameraInstruction> instruction;

    using AssetLoader = std::function<MediaAssetInfo(const QString& path)>;

    // Lays the recording out. `load` opens a movie (blocking); its failures
    // pass through unchanged. Throws the "CameraComposition" errors: code 2
    // with "Screen or camera video is missing." when the screen movie has no
    // video, code 2 without text when a clip has none, code 4 when a clip
    // placed on the time line has no usable length.
    static CameraComposition build(const AssetLoader& load, const QString& screen,
                                   std::vector<CameraPlacement> placements, int fps,
                                   AnnotationTimeline annotations,
                                   std::vector<RecordedCameraClip> clips);

    // Clip times (seconds) on the time line: a timescale of 60000.
    static MediaTime clipTime(double seconds) { return MediaTime::fromSeconds(seconds, 60000); }
    static Error error(int code, const QString& description = {});
};

} // namespace quillet
