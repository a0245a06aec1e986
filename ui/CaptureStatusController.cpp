#include "CaptureStatusController.h"

namespace quillet {

CaptureStatusController::CaptureStatusController(Recorder&, ScreenshotService&, QObject* parent)
    : QObject(parent) {}
CaptureStatusController::~CaptureStatusController() = default;
void CaptureStatusController::show() {}
void CaptureStatusController::close() {}

} // namespace quillet
