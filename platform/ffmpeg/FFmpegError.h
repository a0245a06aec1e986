#pragma once

#include "base/Error.h"

#include <QString>

namespace quillet::ffmpeg {

// The errors of the FFmpeg movie writer and reader: domain "FFmpeg", the
// library's error number as the code, and a sentence that ends with the
// library's own reason.
Error mediaError(const QString& sentence, int averror);
Error mediaError(const QString& sentence);

} // namespace quillet::ffmpeg
