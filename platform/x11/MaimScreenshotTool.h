#pragma once

#include "ToolProcess.h"
#include "capture/ScreenshotTool.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <memory>

namespace quillet::x11 {

class AreaSelectionOverlay;

// The screenshot tool of an X11 session. An area is chosen on our own
// selection over a still of the screen (AreaSelectionOverlay: dimmed outside
// the selection, outlined, its size shown; drag for an area, click for a
// window, Escape or a right click cancels) and cut from that still. A window
// (slop's selection) and the whole screen are taken by maim, which writes a
// PNG file that is read back and removed; a cancelled selection is told
// apart by its error text. maim runs on a thread of its own; everything else
// is on the main thread.
class MaimScreenshotTool final : public ScreenshotTool {
public:
    MaimScreenshotTool();
    ~MaimScreenshotTool() override;

    QString selectionPrompt() const override;
    Task<ScreenshotToolResult> take(ScreenshotMode mode, ScreenshotScreens screens) override;
    void cancel() override;

    struct Command {
        QString program;
        QStringList arguments;
    };
    // The command that captures in `mode` into `outputPath`. The program is
    // found on PATH. Throws Error when the tool is not installed or there is
    // no screen.
    static Command command(ScreenshotMode mode, ScreenshotScreens screens,
                           const QString& outputPath);
    // What a run that left no picture comes to.
    static ScreenshotToolResult outcomeWithoutPicture(bool crashed, int exitCode,
                                                      const QString& errorText);

private:
    Task<ScreenshotToolResult> selectArea();
    // Runs the selection made over `still` and cuts what was chosen from it.
    Task<ScreenshotToolResult> chooseIn(QImage still);

    std::unique_ptr<ToolProcess> m_process;
    std::unique_ptr<AreaSelectionOverlay> m_selection;
    QString m_temporaryFile;
};

} // namespace quillet::x11
