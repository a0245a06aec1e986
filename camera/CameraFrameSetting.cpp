#include "CameraFrameSetting.h"

namespace quillet {

QString cameraFrameText(const QRect& frame) {
    return placeText(frame);
}

std::optional<QRect> cameraFrameFromText(const QString& text) {
    return placeFromText(text);
}

std::optional<QRect> restorableCameraFrame(const QString& text,
                                           const QList<QRect>& availableAreas) {
    return restorablePlace(text, availableAreas);
}

void rememberCameraFrame(const QRect& frame) {
    rememberPlace(QLatin1String(cameraFrameKey), QLatin1String(cameraFramesGroup), frame);
}

std::optional<QRect> rememberedCameraFrame() {
    return rememberedPlace(QLatin1String(cameraFrameKey), QLatin1String(cameraFramesGroup));
}

} // namespace quillet
