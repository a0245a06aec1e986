#pragma once

#include "FFmpegWriterOptions.h"
#include "GifExport.h"
#include "WebmExport.h"
#include "capture/FinishedMovie.h"

namespace quillet::ffmpeg {

// Encoder choices of the finishing formats; the product uses the defaults,
// the benchmarks compare others.
struct FinishOptions {
    FFmpegWriterOptions mp4;
    WebmSettings webm;
    GifSettings gif;
};

// Finished movies and previews on libavformat, libavcodec (libx264, libvpx,
// libopus, the GIF encoder) and libavfilter (palettegen, paletteuse).
// Stateless apart from its options: safe on any thread.
class FFmpegMovieFinishing final : public MovieFinishing {
public:
    explicit FFmpegMovieFinishing(FinishOptions options = {});

    std::unique_ptr<FinishedMovie> openMovie(const QString& path) override;
    std::unique_ptr<MoviePreview> openPreview(const QString& path) override;

private:
    FinishOptions m_options;
};

} // namespace quillet::ffmpeg
