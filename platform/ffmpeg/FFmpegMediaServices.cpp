/*
 * Passes asset requests to the movie reader and makes export sessions, each with a copy of the
 * encoder options. Constructing it silences FFmpeg's log for the whole process.
 */
#include "FFmpegMediaServices.h"

#include "CompositionExportSession.h"
#include "MovieAsset.h"

extern "C" {
#include <libavutil/log.h>
}

namespace quillet::ffmpeg {

FFmpegMediaServices::FFmpegMediaServices(FFmpegWriterOptions options)
    : m_options(std::move(options)) {
    // Quillet writes no log; failures arrive as error codes.
    av_log_set_level(AV_LOG_QUIET);
}

MediaAssetInfo FFmpegMediaServices::loadAsset(const QString& path) {
    return readMovieAsset(path);
}

std::unique_ptr<MovieExportSession>
FFmpegMediaServices::makeExportSession(MediaComposition composition, VideoComposition video) {
    // Checked before the moves below, which hand both arguments over; null means no export.
    if (!CompositionExportSession::usable(composition, video)) {
        return nullptr;
    }
    return std::make_unique<CompositionExportSession>(std::move(composition), std::move(video),
                                                      m_options);
}

} // namespace quillet::ffmpeg
