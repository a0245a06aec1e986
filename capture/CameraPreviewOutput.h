#pragma once

#include "PixelBuffer.h"

#include <QSize>
#include <memory>

namespace quillet {

// One picture for the camera bubble: BGRA (alpha 255) of exactly the size
// the preview asked for, already scaled to cover it and cropped around the
// centre (aspect fill). `hostTime` is when the device took it (HostClock).
struct CameraPreviewFrame {
    std::shared_ptr<const PixelBuffer> pixels;
    double hostTime = 0;
};

// Receives the live pictures of a camera session. Both calls come from the
// session's capture thread, once per camera frame, and must return at once:
// keep the newest frame and hand it on, never wait for the main thread.
class CameraPreviewOutput {
public:
    virtual ~CameraPreviewOutput() = default;
    // The size in pixels pictures should have. Empty while none is wanted:
    // the session then skips the scaling altogether.
    virtual QSize previewPixelSize() const = 0;
    virtual void didOutputPreviewFrame(const CameraPreviewFrame& frame) = 0;
};

} // namespace quillet
