#pragma once

#include "FFmpegHandles.h"
#include "capture/FinishChoice.h"
#include "capture/InputOverlays.h"

#include <QImage>
#include <QString>
#include <map>

namespace quillet::ffmpeg {

// Draws a movie's clicks, keys and zoom onto its pictures, those a finish
// choice asks for: the zoomed part scaled up from the full-resolution
// picture (bicubic, in YUV), then the rings and the caption painted on top
// and blended into the picture where they cover it. One thread at a time.
class InputOverlayRenderer {
public:
    InputOverlayRenderer(InputOverlays overlays, const FinishChoice& choice);

    // Anything is drawn on some picture: when not, the movie stays as it is.
    bool active() const { return m_active; }

    // Whether what is drawn may change from time `from` to `to` (a ring
    // grows, a caption comes or fades, the zoom moves): a still picture
    // needs drawing again only then.
    bool moving(double from, double to) const;

    // The picture shown at `seconds` of the movie, drawn on: a new frame of
    // the same size (YUV 4:2:0, as the recordings are). Throws Error.
    FramePtr draw(const AVFrame& picture, double seconds);

private:
    // The caption's picture, made once per text and kept.
    const QImage& captionImage(const QString& text, int height);

    InputOverlays m_overlays;
    bool m_rings = false;
    bool m_captions = false;
    bool m_zoom = false;
    bool m_active = false;
    SwsPtr m_scaler;
    std::map<QString, QImage> m_captionImages;
};

} // namespace quillet::ffmpeg
