#pragma once

#include "CapturePlatform.h"
#include "DesktopShell.h"
#include "DrawingLayer.h"
#include "GlobalShortcuts.h"
#include "ScreenshotTool.h"

#include <QString>
#include <optional>

namespace quillet {

// One desktop platform with everything Quillet needs from it: capture and
// media, the shell, the screenshot tool. The platform loader picks one per
// process; nothing outside platform/ asks which it is. Created and used on
// the main thread, after the Qt application.
class DesktopPlatform {
public:
    virtual ~DesktopPlatform() = default;

    // "x11", "wayland" or "none".
    virtual QString name() const = 0;
    // Why nothing can be recorded or taken here; none when the platform
    // works. An unavailable platform fails every capture and screenshot with
    // this sentence.
    virtual std::optional<QString> unavailableReason() const = 0;

    virtual CapturePlatform& capture() = 0;
    virtual DesktopShell& shell() = 0;
    virtual ScreenshotTool& screenshotTool() = 0;
    // The keys Quillet answers in every application.
    virtual GlobalShortcuts& shortcuts() = 0;
    // Where the drawing tools are shown when not by this process's own
    // windows; none where they are.
    virtual DrawingLayer* drawingLayer() { return nullptr; }
};

} // namespace quillet
