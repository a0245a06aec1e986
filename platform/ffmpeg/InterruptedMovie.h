#pragma once

#include <QString>

namespace quillet::ffmpeg {

// Whether the movie at `path` is still the fragmented file of a recording
// that never finished (killed, logged out). Throws Error when it cannot be
// read.
bool isInterruptedMovie(const QString& path);

// Rewrites such a movie in place as an ordinary one, its index in front:
// every track with packets, the video and the first sound track the default
// ones, the sound's encoder priming taken off as a finished recording does.
// Nothing changes at `path` on failure. Blocking: call it off the main
// thread. Throws Error.
void completeInterruptedMovie(const QString& path);

} // namespace quillet::ffmpeg
