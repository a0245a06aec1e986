#pragma once

#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <vector>

namespace quillet {

// An expanding ring where a button went down, in the movie's pixels.
struct ClickRing {
    double time = 0;
    QPointF centre;

    // How long a ring grows and fades, and its radius at the end, in pixels
    // of a 1080-line picture (scaled with the picture).
    static constexpr double seconds = 0.4;
    static constexpr double finalRadius = 36;

    bool operator==(const ClickRing&) const = default;
};

// A caption of keys near the bottom, shown from `start`, fading out over the
// last `fadeSeconds` before `end`.
struct KeyCaption {
    double start = 0;
    double end = 0;
    QString text;

    static constexpr double fadeSeconds = 0.3;

    // 0 to 1: how much of it shows at `time`.
    double opacityAt(double time) const;

    bool operator==(const KeyCaption&) const = default;
};

// One move of the zoom from one rectangle of the picture to another, eased
// in and out (smoothstep) from `start` to `end`; after it the zoom holds
// `to` until the next move.
struct ZoomMove {
    double start = 0;
    double end = 0;
    QRectF from;
    QRectF to;

    bool operator==(const ZoomMove&) const = default;
};

// The part of the picture shown, over time: the whole frame until the first
// move, then each move in turn. Moves are in time order and never overlap.
struct ZoomPath {
    QSize frame;
    std::vector<ZoomMove> moves;

    // The rectangle shown at `time`, inside the frame.
    QRectF rectAt(double time) const;

    bool operator==(const ZoomPath&) const = default;
};

// What a movie's clicks, keys and zoom look like, worked out ahead from its
// input (times in the movie's own seconds): each is drawn only when the
// finish choice asks for it. A plain value.
struct InputOverlays {
    QSize frame;
    std::vector<ClickRing> rings;
    std::vector<KeyCaption> captions;
    ZoomPath zoom;

    bool empty() const { return rings.empty() && captions.empty() && zoom.moves.empty(); }

    bool operator==(const InputOverlays&) const = default;
};

} // namespace quillet
