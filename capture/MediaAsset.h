#pragma once

#include "CaptureDevice.h"
#include "MediaComposition.h"
#include "base/MediaTime.h"

#include <QSize>
#include <vector>

namespace quillet {

// One track of a movie file as the export sees it.
struct MediaTrackInfo {
    // The track's index in the file.
    int trackIndex = -1;
    MediaType type = MediaType::video;
    // From the start of its first sample to the end of its last.
    MediaTimeRange timeRange;
    // Video: the picture's size in pixels.
    QSize naturalSize;
};

// A movie file opened for reading: what a composition can take from it.
struct MediaAssetInfo {
    // Its length as its header states it, else the end of its longest track.
    MediaTime duration = MediaTime::zero();
    std::vector<MediaTrackInfo> videoTracks;
    std::vector<MediaTrackInfo> audioTracks;
};

} // namespace quillet
