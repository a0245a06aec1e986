#pragma once

#include "capture/ScreenArrangement.h"

#include <QList>
#include <QRect>
#include <QString>
#include <optional>

namespace quillet {

// The camera bubble's last frame, kept as ScreenArrangement.h keeps places:
// under "cameraFrame", and for the arrangement of monitors it was left on
// under cameraFrames/. Main thread only.
inline constexpr const char* cameraFrameKey = "cameraFrame";
inline constexpr const char* cameraFramesGroup = "cameraFrames";

QString cameraFrameText(const QRect& frame);
// Nothing when the text is not such a rectangle or the rectangle is empty.
std::optional<QRect> cameraFrameFromText(const QString& text);
// The frame in `text` when it meets one of the available areas (screens
// without their panels); a frame on a screen that is gone is not restored.
std::optional<QRect> restorableCameraFrame(const QString& text, const QList<QRect>& availableAreas);

void rememberCameraFrame(const QRect& frame);
// The remembered frame when it meets a connected screen's available area:
// the one of this arrangement of monitors, or else the last one.
std::optional<QRect> rememberedCameraFrame();

} // namespace quillet
