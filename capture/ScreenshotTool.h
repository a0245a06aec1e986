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

// The desktop's screenshot tool: an interactive selection of an area or a
// window, or the primary screen at once. Main thread only.
class ScreenshotTool {
public:
    virtual ~ScreenshotTool() = default;

    // What the user is asked to do while the selection runs.
    virtual QString selectionPrompt() const = 0;
    // Takes one screenshot; resumes on the main thread. Throws Error when
    // the tool cannot run at all (not installed, no screen, not started).
    virtual Task<ScreenshotToolResult> take(ScreenshotMode mode) = 0;
    // Ends a screenshot under way and removes what it left; the take() that
    // started it then fails.
    virtual void cancel() = 0;
};

} // namespace quillet
