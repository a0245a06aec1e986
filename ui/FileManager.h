#pragma once

#include <QString>

namespace quillet {

// Shows the file selected in the desktop's file manager, or opens its folder
// when no file manager answers on the session bus.
void revealInFileManager(const QString& path);

} // namespace quillet
