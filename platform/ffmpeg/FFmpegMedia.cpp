#include "FFmpegMedia.h"

#include "FFmpegError.h"
#include "FFmpegHandles.h"
#include "FFmpegMovieFileWriter.h"
#include "MovieInput.h"

#include <QCoreApplication>
#include <QFile>
#include <algorithm>

namespace quillet::ffmpeg {

std::unique_ptr<MovieFileWriter> makeMovieFileWriter(const QString& path) {
    return std::make_unique<FFmpegMovieFileWriter>(path);
}

double movieDuration(const QString& path) {
    MovieInput format(path);
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0) {
        return static_cast<double>(format->duration) / AV_TIME_BASE;
    }
    // Without a duration in the header (a fragmented file), the streams tell.
    const int ret = avformat_find_stream_info(format.get(), nullptr);
    if (ret < 0) {
        throw mediaError(QCoreApplication::translate("FFmpegMedia", "Could not read the movie"),
                         ret);
    }
    double longest = 0.0;
    if (format->duration != AV_NOPTS_VALUE) {
        longest = static_cast<double>(format->duration) / AV_TIME_BASE;
    }
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* s = format->streams[i];
        if (s->duration != AV_NOPTS_VALUE) {
            longest = std::max(longest, static_cast<double>(s->duration) * av_q2d(s->time_base));
        }
    }
    return longest;
}

} // namespace quillet::ffmpeg
