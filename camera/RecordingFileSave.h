#pragma once

#include <QString>

namespace quillet::RecordingFileSave {

// Copies source to destination, replacing a file already there. The copy goes
// to a hidden temporary file beside the destination first and is then renamed
// into place, so an existing destination is either fully replaced or left as
// it was. The source is never changed. Throws Error on failure. Blocking: run
// it off the main thread.
void save(const QString& source, const QString& destination);

} // namespace quillet::RecordingFileSave
