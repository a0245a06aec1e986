#pragma once

#include "ScreenshotMode.h"
#include "base/Task.h"

#include <QImage>
#include <QString>

namespace quillet {

// What one run of the screenshot tool came to. A selection the user ended
// without choosing anything is a result like a picture, not an error.
struct ScreenshotToolResult {
    enum class Kind { picture, cancelled, failed };
    Kind kind = Kind::cancelled;
    // picture: what the tool took.
    QImage picture;
    // failed: what went wrong, in the tool's own words (never empty).
    QString reason;
};

// Which monitors a screen screenshot takes: the one under the pointer (the
// one the user is looking at), or all of them in one picture.
enum class ScreenshotScreens { underPointer, every };

// The desktop's screenshot tool: an interactive selection of an area (on
// any monitor, across their seams too) or a window, or screens at once.
// Main thread only.
class ScreenshotTool {
public:
    virtual ~ScreenshotTool() = default;

    // What the user is asked to do while the selection runs.
    virtual QString selectionPrompt() const = 0;
    // Takes one screenshot; `screens` counts for the screen mode only.
    // Resumes on the main thread. Throws Error when the tool cannot run at
    // all (not installed, no screen, not started).
    virtual Task<ScreenshotToolResult> take(ScreenshotMode mode, ScreenshotScreens screens) = 0;
    // Ends a screenshot under way and removes what it left; the take() that
    // started it then fails.
    virtual void cancel() = 0;
};

} // namespace quillet
