#include "ScreenshotService.h"

namespace quillet {

ScreenshotService::ScreenshotService(QObject* parent) : QObject(parent) {}
ScreenshotService::~ScreenshotService() = default;

void ScreenshotService::setMode(ScreenshotMode mode) {
    if (m_mode != mode) {
        m_mode = mode;
        emit modeChanged();
    }
}

void ScreenshotService::capture() {}
void ScreenshotService::enableShortcut() {}

} // namespace quillet
