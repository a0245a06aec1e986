#pragma once

#include "CameraPlacement.h"
#include "RecordedCameraClip.h"
#include "annotations/AnnotationTimeline.h"
#include "base/Task.h"
#include "capture/MediaServices.h"

#include <QString>
#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

namespace quillet::CameraExport {

// How far the export has got: the share of the finished movie written, from
// 0 to 1. Called on the main thread while the export runs, never after it
// has returned.
using Progress = std::function<void(double fraction)>;

// Composites the screen movie, the camera clips at their media times in the
// bubble of the placements, and the drawings into one MPEG-4 movie at
// `destination`, exactly as long as the screen movie: the layout of
// CameraComposition, each frame made by CameraCompositor, the sound tracks
// copied as they are. `fps` sets the frame rate (and how long a clip's last
// frame is held when its file ends early). Runs off the main thread (a pool
// thread and the export's own); the caller awaits it on the main thread.
//
// Throws the "CameraComposition" errors (code 1 and 5 for frames, 2 and 4 for
// the layout, 3 when no export can be made) and the platform's own unchanged.
// Stopping (through `stop`, or the application quitting) throws a
// cancellation. On any failure nothing is left at `destination`; the source
// files are only ever read.
Task<void> exportMovie(std::shared_ptr<MediaServices> media, QString screen, QString destination,
                       std::vector<CameraPlacement> placements, int fps,
                       AnnotationTimeline annotations, std::vector<RecordedCameraClip> clips,
                       Progress progress = {}, std::stop_token stop = {});

} // namespace quillet::CameraExport
