#include "CameraExport.h"

#include "base/Error.h"

namespace quillet::CameraExport {

// Window recordings with camera clips or drawings are not composited yet, and
// nothing can produce them yet. Should one arrive, it fails with every raw
// file kept rather than being saved without its camera and drawings.
Task<void> exportMovie(QString, QString, std::vector<CameraPlacement>, int, AnnotationTimeline,
                       std::vector<RecordedCameraClip>) {
    throw Error(QStringLiteral("CameraComposition"), 3,
                QStringLiteral("Combining the camera and drawings with a window recording is not "
                               "available yet."));
    co_return;
}

} // namespace quillet::CameraExport
