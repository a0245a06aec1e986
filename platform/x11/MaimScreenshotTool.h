#pragma once

#include "ToolProcess.h"
#include "capture/ScreenshotTool.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace quillet::x11 {

// The screenshot tool of an X11 session: maim, whose interactive selection
// is slop's (drag for an area, click for a window; Escape, any other key or
// a right click cancels). maim writes a PNG file that is read back and
// removed; a cancelled selection is told apart by its error text. The tool
// runs on a thread of its own; everything else is on the main thread.
class MaimScreenshotTool final : public ScreenshotTool {
public:
    MaimScreenshotTool();
    ~MaimScreenshotTool() override;

    QString selectionPrompt() const override;
    Task<ScreenshotToolResult> take(ScreenshotMode mode) override;
    void cancel() override;

    struct Command {
        QString program;
        QStringList arguments;
    };
    // The command that captures in `mode` into `outputPath`. The program is
    // found on PATH. Throws Error when the tool is not installed or there is
    // no screen.
    static Command command(ScreenshotMode mode, const QString& outputPath);
    // What a run that left no picture comes to.
    static ScreenshotToolResult outcomeWithoutPicture(bool crashed, int exitCode,
                                                      const QString& errorText);

private:
    std::unique_ptr<ToolProcess> m_process;
    QString m_temporaryFile;
};

} // namespace quillet::x11
