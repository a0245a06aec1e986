#pragma once

#include "CameraClipOutput.h"
#include "CameraError.h"
#include "CameraPreviewOutput.h"
#include "CaptureDevice.h"

#include <memory>

namespace quillet {

// A capture session of one camera: while it runs, every picture the device
// takes goes to the preview output (the bubble) and to each clip output that
// records. Owned and called on the main thread; pictures and clip reports
// come from threads of its own (see CameraPreviewOutput, CameraClipDelegate).
class CameraSession {
public:
    // Stops running first.
    virtual ~CameraSession() = default;

    virtual const CaptureDevice& device() const = 0;

    // Opens the device at its best mode near 1280x720 at 30 frames a second
    // and starts delivering pictures. Blocks until the device streams (a
    // fraction of a second). Throws an Error of cameraErrorDomain(): denied,
    // unavailable or notConnected; the session then does not run and may be
    // started again. Does nothing while it runs.
    virtual void startRunning() = 0;
    // Stops delivering and lets the device go. Clips still recording end as
    // if stopped (complete, no error). Does nothing when not running.
    virtual void stopRunning() = 0;
    // True from a successful startRunning until stopRunning, or until the
    // device stops by itself (unplugged, broken): clips recording then end
    // with CameraErrorCode::disconnected and the preview keeps its last
    // picture.
    virtual bool isRunning() const = 0;

    // The one preview output (null for none), replacing any earlier one.
    virtual void setPreviewOutput(std::shared_ptr<CameraPreviewOutput> output) = 0;
    // A new clip output fed by this session, or null when this camera's
    // pictures cannot be recorded. The output may outlive the session; it
    // then gets no more pictures.
    virtual std::shared_ptr<CameraClipOutput> makeClipOutput() = 0;
};

} // namespace quillet
