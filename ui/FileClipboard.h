#pragma once

#include <QString>

namespace quillet {

// Puts the file at path on the clipboard as a file, the way file managers
// do (text/uri-list, x-special/gnome-copied-files and its path as text), so
// it pastes into a chat or a folder. Main thread.
void copyFileToClipboard(const QString& path);

} // namespace quillet
