#pragma once

#include "base/Task.h"
#include "capture/FinishedMovie.h"

#include <QRect>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace quillet {

// What the finish window is opened on: the movie as it will be saved (a
// window's camera and drawings already in it), how to read it, and where
// the recording was on the screen.
struct FinishRequest {
    QString movie;
    std::shared_ptr<MovieFinishing> finishing;
    // "Recording 2026-12-30 at 20.32.03", without its extension.
    QString proposedName;
    QString folder;
    int fps = 30;
    // In global points; the window opens on the monitor under its middle.
    QRect recorded;
    // The recording's Input.json; empty where it kept none.
    QString input;
};

// The user's answer: the file chosen, and what goes into it: the clicks,
// keys and zoom planned from the recording's input, drawn where the choice
// asks for them.
struct FinishAnswer {
    FinishChoice choice;
    QString destination;
    InputOverlays overlays;
};

// The finish window, shown and awaited; empty when the recording is kept
// for later. `wanted` says, as each recording finishes, whether the window
// is used at all (the option) or the save dialog asks as before.
struct FinishPrompt {
    std::function<bool()> wanted;
    std::function<Task<std::optional<FinishAnswer>>(FinishRequest)> ask;
};

} // namespace quillet
