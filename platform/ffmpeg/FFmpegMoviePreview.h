#pragma once

#include "FFmpegHandles.h"
#include "VideoDecoder.h"
#include "capture/FinishedMovie.h"

#include <QSize>
#include <QString>
#include <memory>

namespace quillet::ffmpeg {

class InputOverlayRenderer;

// Pictures of a movie for the finish window, decoded with VideoDecoder and
// scaled to BGRA by libswscale. A later time in the same stretch between key
// pictures decodes on from the last picture; anything else seeks to the key
// picture before it. One thread at a time.
class FFmpegMoviePreview final : public MoviePreview {
public:
    // Throws Error.
    explicit FFmpegMoviePreview(const QString& path);
    ~FFmpegMoviePreview() override;

    std::shared_ptr<const PixelBuffer> frameAt(MediaTime time, QSize fit) override;
    void setInputOverlays(InputOverlays overlays, const FinishChoice& choice) override;

private:
    // Decodes up to the picture at index `index` of the track's list.
    void decodeTo(size_t index);

    VideoDecoder m_decoder;
    FramePtr m_picture;
    FramePtr m_scratch;
    // The index of the picture in m_picture; none yet.
    std::optional<size_t> m_at;
    SwsPtr m_scaler;
    std::shared_ptr<const PixelBuffer> m_last;
    std::optional<size_t> m_lastIndex;
    QSize m_lastSize;
    // Drawn on the pictures, when active; a picture drawn on is kept for its
    // own time only.
    std::unique_ptr<InputOverlayRenderer> m_overlay;
    MediaTime m_lastTime;
};

} // namespace quillet::ffmpeg
