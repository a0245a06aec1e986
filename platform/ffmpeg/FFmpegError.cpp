#include "FFmpegError.h"

extern "C" {
#include <libavutil/error.h>
}

namespace quillet::ffmpeg {

Error mediaError(const QString& sentence, int averror) {
    char reason[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(averror, reason, sizeof reason);
    QString text = QString::fromUtf8(reason);
    // Sentences read "…: No space left on device." in the recorder's texts.
    return Error(QStringLiteral("FFmpeg"), averror, sentence + QStringLiteral(": ") + text + '.');
}

Error mediaError(const QString& sentence) {
    return Error(QStringLiteral("FFmpeg"), -1, sentence);
}

} // namespace quillet::ffmpeg
