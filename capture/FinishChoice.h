#pragma once

#include "MediaComposition.h"

#include <QString>
#include <array>
#include <optional>

namespace quillet {

// The file a finished recording is saved as.
enum class FinishFormat { mp4, webm, gif };

// What the user chose in the finish window: the format, the part of the
// movie to keep, and for a GIF its frame rate and width. A plain value.
struct FinishChoice {
    FinishFormat format = FinishFormat::mp4;
    // The part kept, in the movie's own time: the frame shown at its start is
    // the first frame, the last one is the frame shown just before its end.
    // Absent: the whole movie.
    std::optional<MediaTimeRange> trim;
    // GIF only: frames a second, one of gifFrameRates.
    int gifFramesPerSecond = 15;
    // GIF only: the width in pixels, one of gifWidths, or 0 for the movie's
    // own (never wider than the movie: a smaller movie keeps its width).
    int gifWidth = 0;
    // What the movie's input adds to its picture (FinishedMovie's
    // InputOverlays): a ring at each press, the keys as a caption near the
    // bottom, and a zoom that follows the clicks. Off, the picture is the
    // recording's own.
    bool showClicks = false;
    bool showKeys = false;
    bool zoomToClicks = false;

    static constexpr std::array<int, 4> gifFrameRates{10, 15, 20, 30};
    static constexpr std::array<int, 4> gifWidths{1280, 960, 640, 480};

    // ".mp4", ".webm", ".gif".
    QString extension() const;
    // Empty when the choice can be made; otherwise what is wrong with it.
    QString problem() const;
    // Any of the input's effects is on.
    bool showsInput() const { return showClicks || showKeys || zoomToClicks; }

    bool operator==(const FinishChoice&) const = default;
};

} // namespace quillet
