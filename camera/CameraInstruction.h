#pragma once

#include "CameraPlacement.h"
#include "annotations/AnnotationTimeline.h"
#include "capture/VideoComposition.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace quillet {

// What the camera compositor needs for the whole movie: which composition
// track is the screen and which the camera, when the camera shows, where its
// bubble sits over time and the drawings to paint on top. Made once by the
// export and only read from then on.
struct CameraInstruction : VideoCompositionInstruction {
    // `requiredSourceTrackIDs` become the screen, then the camera when there
    // is one.
    CameraInstruction(MediaTimeRange timeRange, int32_t screenID, std::optional<int32_t> cameraID,
                      AnnotationTimeline annotations, std::vector<MediaTimeRange> cameraRanges,
                      std::vector<CameraPlacement> placements)
        : screenID(screenID)
        , cameraID(cameraID)
        , annotations(std::move(annotations))
        , cameraRanges(std::move(cameraRanges))
        , placements(std::move(placements)) {
        this->timeRange = timeRange;
        enablePostProcessing = false;
        containsTweening = true;
        passthroughTrackID = 0;
        requiredSourceTrackIDs.push_back(screenID);
        if (cameraID) {
            requiredSourceTrackIDs.push_back(*cameraID);
        }
    }

    int32_t screenID;
    // Absent when the movie has no camera.
    std::optional<int32_t> cameraID;
    AnnotationTimeline annotations;
    // The spans during which the camera track carries a clip, in clip order.
    std::vector<MediaTimeRange> cameraRanges;
    // The bubble's rectangle over time, normalised to the captured area with
    // the origin at its top left.
    std::vector<CameraPlacement> placements;
};

} // namespace quillet
