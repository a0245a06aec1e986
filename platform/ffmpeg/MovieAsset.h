#pragma once

#include "capture/MediaAsset.h"

#include <QString>

namespace quillet::ffmpeg {

// The tracks of the movie at path and their exact time ranges (blocking).
// Throws Error when the file cannot be read.
MediaAssetInfo readMovieAsset(const QString& path);

} // namespace quillet::ffmpeg
