#pragma once

#include <QString>

namespace quillet::RecordingFileSave {

// Copies source to destination, replacing a file already there. The copy goes
// to a hidden temporary file beside the destination first and is then renamed
// into place, so an existing destination is either fully replaced or left as
// it was. The source is never changed. Throws Error on failure. Blocking: run
// it off the main thread.
void save(const QString& source, const QString& destination);

// Gives the file at path the mode a new file of the user's has (0666 less
// the umask), as save() does; for movies written by something that made
// them private. Throws Error when it cannot be changed.
void giveUsersMode(const QString& path);

} // namespace quillet::RecordingFileSave
