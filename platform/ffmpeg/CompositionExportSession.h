#pragma once

#include "FFmpegWriterOptions.h"
#include "capture/MediaComposition.h"
#include "capture/MediaServices.h"
#include "capture/VideoComposition.h"

namespace quillet::ffmpeg {

// Exports a composition as an MPEG-4 movie with libavformat and libavcodec.
//
// The calling thread walks the output frames, one every frame duration from
// 0 to the composition's end, and finds for each the source pictures its
// instruction needs: each video track's segment there, read by a decoder
// that runs ahead on its own thread. The compositor makes the frame on its
// own thread and hands it, in order, to the H.264 encoder input, which
// converts and encodes it on its thread and x264's. A frame the compositor
// reports unchanged is not encoded again: the one before lasts longer. Sound
// packets are copied as they are, interleaved with the picture. The movie is
// written once, with its index reserved up front.
class CompositionExportSession final : public MovieExportSession {
public:
    CompositionExportSession(MediaComposition composition, VideoComposition video,
                             FFmpegWriterOptions options);

    // Whether an export can be made of these at all.
    static bool usable(const MediaComposition& composition, const VideoComposition& video);

    void exportMovie(const QString& destination, const Progress& progress,
                     std::stop_token stop) override;

private:
    void run(const QString& destination, const Progress& progress, std::stop_token stop);

    MediaComposition m_composition;
    VideoComposition m_video;
    FFmpegWriterOptions m_options;
};

} // namespace quillet::ffmpeg
