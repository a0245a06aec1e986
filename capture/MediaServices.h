#pragma once

#include "MediaAsset.h"
#include "MediaComposition.h"
#include "VideoComposition.h"

#include <QString>
#include <functional>
#include <memory>
#include <stop_token>

namespace quillet {

// Writes one composition as an MPEG-4 movie exactly as long as the
// composition: H.264 video (the movie writer's settings) with a frame every
// frame duration made by a compositor of the video composition's, a frame
// the compositor reports unchanged not encoded again but the one before
// lasting longer; sound copied as it is.
class MovieExportSession {
public:
    using Progress = std::function<void(double fraction)>;

    virtual ~MovieExportSession() = default;

    // Blocking: call it off the main thread, once. `progress` hears, from the
    // export's own threads, how much of the movie is written (0 to 1, never
    // falling). Returns when the movie at `destination` is complete. Throws
    // the compositor's failure, the platform's own, or a cancellation Error
    // once `stop` is requested; on every failure the file at `destination` is
    // removed. Nothing else is written, and the sources are only read.
    virtual void exportMovie(const QString& destination, const Progress& progress,
                             std::stop_token stop) = 0;
};

// The media framework's assets, compositions and export, for movies on disk.
// Safe to use from any thread.
class MediaServices {
public:
    virtual ~MediaServices() = default;

    // Opens the movie at path and reads its tracks. Blocking; throws Error
    // when the file cannot be read.
    virtual MediaAssetInfo loadAsset(const QString& path) = 0;

    // Null when no export can be made of them (no video track, a render size
    // or frame duration it cannot use, no compositor).
    virtual std::unique_ptr<MovieExportSession> makeExportSession(MediaComposition composition,
                                                                  VideoComposition video) = 0;
};

} // namespace quillet
