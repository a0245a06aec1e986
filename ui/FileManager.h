#pragma once

#include <QString>
#include <functional>

namespace quillet {

// Shows the file selected in the desktop's file manager, or opens its folder
// when no file manager answers on the session bus. When nothing can show it
// (no file manager, no program for folders), `unopened` is called on the
// main thread, so the caller can say where the file is instead.
void revealInFileManager(const QString& path, std::function<void()> unopened = {});

} // namespace quillet
