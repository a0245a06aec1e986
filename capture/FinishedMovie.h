#pragma once

#include "FinishChoice.h"
#include "InputOverlays.h"
#include "PixelBuffer.h"
#include "base/MediaTime.h"

#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>

namespace quillet {

// A recording's movie on its way to the file the user names: the MP4 as it
// is, or trimmed, or made into a WebM or a GIF. Made for one movie (the
// screen movie, or the composited one), which it only ever reads.
//
// Each method blocks: call them off the main thread. One object serves one
// thread at a time; a save and the estimates may run on separate objects of
// the same movie at once.
class FinishedMovie {
public:
    using Progress = std::function<void(double fraction)>;

    virtual ~FinishedMovie() = default;

    // The movie's length and its picture's size.
    virtual MediaTime duration() const = 0;
    virtual QSize size() const = 0;

    // The clicks, keys and zoom of the movie, drawn where a choice's
    // showClicks, showKeys and zoomToClicks ask for them (none until given).
    // With any of them drawn an MP4 is encoded again whole. A movie that
    // cannot draw them (a stand-in) ignores them.
    virtual void setInputOverlays(InputOverlays /*overlays*/) {}

    // About how many bytes the file of `choice` will have. Quick (it reads a
    // little of the movie at most); within a quarter or so of the real size
    // for screen recordings. Throws Error when the movie cannot be read or
    // the choice is not one the user can make (FinishChoice::problem()).
    virtual int64_t estimateBytes(const FinishChoice& choice) = 0;

    // Writes the file of `choice` at `destination`. `progress` hears, from
    // the save's own threads, how much is written (0 to 1, never falling).
    // Throws the platform's Error, or a cancellation Error once `stop` is
    // requested; on every failure nothing is left at `destination` (a file
    // there before is replaced only by a complete one).
    virtual void save(const FinishChoice& choice, const QString& destination,
                      const Progress& progress, std::stop_token stop) = 0;
};

// Pictures of a movie one at a time, for the finish window's picture and its
// strip of thumbnails. Keeps its decoder between calls, so pictures asked in
// rising time (playing) cost one decode each. One thread at a time.
class MoviePreview {
public:
    virtual ~MoviePreview() = default;

    // The picture shown at `time` (the first one before the movie's first,
    // the last one from its end on), scaled to fit `fit` with its aspect
    // kept (its own size when `fit` is empty or larger). Null only when the
    // movie has no picture. Throws Error when the movie cannot be read.
    virtual std::shared_ptr<const PixelBuffer> frameAt(MediaTime time, QSize fit) = 0;

    // The clicks, keys and zoom drawn on the pictures from now on, those of
    // `choice`'s showClicks, showKeys and zoomToClicks (none until given).
    // A preview that cannot draw them (a stand-in) ignores them.
    virtual void setInputOverlays(InputOverlays /*overlays*/, const FinishChoice& /*choice*/) {}
};

// A movie's sound played through the sound server, for the finish window's
// Play. Plays on threads of its own; its methods return at once. Main
// thread.
class MovieSound {
public:
    virtual ~MovieSound() = default;

    // Plays from `from` to the movie's end or the next stop(); a play while
    // playing starts again there.
    virtual void play(MediaTime from) = 0;
    virtual void stop() = 0;
};

// Where finished movies and previews come from. Safe on any thread.
class MovieFinishing {
public:
    virtual ~MovieFinishing() = default;

    // Open the movie at `path` (one of Quillet's own). Throw Error when it
    // cannot be read or has no picture.
    virtual std::unique_ptr<FinishedMovie> openMovie(const QString& path) = 0;
    virtual std::unique_ptr<MoviePreview> openPreview(const QString& path) = 0;
    // Its sound; null where the movie has none or nothing can play it.
    virtual std::unique_ptr<MovieSound> openSound(const QString&) { return nullptr; }
};

} // namespace quillet
