#pragma once

#include "ScreenshotMode.h"
#include "base/Error.h"

#include <QString>
#include <QStringList>

namespace quillet {

// The system screenshot tool on X11: maim, whose interactive selection is
// slop's (drag for an area, click for a window, Escape, any other key or a
// right click to cancel). It writes a PNG file and reports a cancelled
// selection on its standard error.
struct ScreenshotToolCommand {
    QString program;
    QStringList arguments;
};

// The command that captures in `mode` into `outputPath`. The program is found
// on PATH. Throws Error when the tool is not installed or there is no screen.
ScreenshotToolCommand screenshotToolCommand(ScreenshotMode mode, const QString& outputPath);

// The failure of a tool that could not be started.
Error screenshotToolLaunchError(const QString& reason);

// What a run that left no picture means to the user.
struct ScreenshotToolOutcome {
    QString message;
    bool needsPermission = false;
};
ScreenshotToolOutcome outcomeWithoutPicture(bool crashed, int exitCode, const QString& errorText);

} // namespace quillet
