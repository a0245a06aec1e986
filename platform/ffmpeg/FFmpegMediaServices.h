#pragma once

#include "FFmpegWriterOptions.h"
#include "capture/MediaServices.h"

namespace quillet::ffmpeg {

// Movie assets and composition exports on libavformat and libavcodec. The
// export encodes with the movie writer's own H.264 settings (options may
// change the encoder's preset and threads for benchmarks). Stateless apart
// from its options: safe on any thread.
class FFmpegMediaServices final : public MediaServices {
public:
    explicit FFmpegMediaServices(FFmpegWriterOptions options = {});

    MediaAssetInfo loadAsset(const QString& path) override;
    std::unique_ptr<MovieExportSession> makeExportSession(MediaComposition composition,
                                                          VideoComposition video) override;

private:
    FFmpegWriterOptions m_options;
};

} // namespace quillet::ffmpeg
