#pragma once

#include "base/Task.h"

#include <QString>
#include <functional>
#include <optional>

namespace quillet {

// What the save dialog shows.
struct SaveLocationRequest {
    QString title;
    QString message;
    QString proposedName;
    QString folder;
    // Name filter in the form "MPEG-4 movie (*.mp4)".
    QString nameFilter;
    QString defaultSuffix;
};

// Asks the user where to save; empty when they cancelled. Never blocks the
// event loop.
using SaveLocationPrompt = std::function<Task<std::optional<QString>>(SaveLocationRequest)>;

// The product's prompt: a non-native file dialog, raised and awaited.
Task<std::optional<QString>> askWithFileDialog(SaveLocationRequest request);

} // namespace quillet
