#pragma once

#include "CameraPlacement.h"
#include "RecordedCameraClip.h"
#include "annotations/AnnotationTimeline.h"
#include "base/Task.h"

#include <QString>
#include <vector>

namespace quillet::CameraExport {

// Composites the screen movie, the camera clips at their placements and the
// drawings into one MPEG-4 movie at destination. Throws Error on failure.
Task<void> exportMovie(QString screen, QString destination, std::vector<CameraPlacement> placements,
                       int fps, AnnotationTimeline annotations,
                       std::vector<RecordedCameraClip> clips);

} // namespace quillet::CameraExport
