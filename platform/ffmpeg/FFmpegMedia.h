#pragma once

#include "capture/MovieFileWriter.h"

#include <QString>
#include <memory>

namespace quillet::ffmpeg {

// The MPEG-4 writer on libavformat/libavcodec. Throws Error when the file
// cannot be created.
std::unique_ptr<MovieFileWriter> makeMovieFileWriter(const QString& path);

// The duration in seconds of the movie at path (blocking; call off the main
// thread). Throws Error when the file cannot be read.
double movieDuration(const QString& path);

} // namespace quillet::ffmpeg
