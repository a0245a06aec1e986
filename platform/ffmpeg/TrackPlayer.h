#pragma once

#include "VideoFrameReader.h"
#include "capture/MediaComposition.h"

#include <QSize>
#include <QString>
#include <map>
#include <memory>
#include <utility>

namespace quillet::ffmpeg {

// The pictures of one composition video track, with a decoder for each
// source it plays now or soon. The export's scheduling thread only.
class TrackPlayer {
public:
    TrackPlayer(const CompositionTrack& track, QSize cover);

    // Opens the decoders of what plays up to a little after `time` and
    // closes those nothing plays from `time` on.
    void prepare(MediaTime time);
    // The track's picture at `time`; null where it plays nothing.
    std::shared_ptr<const PixelBuffer> frameAt(MediaTime time);

private:
    using Key = std::pair<QString, int>;
    const CompositionTrack& m_track;
    QSize m_cover;
    std::map<Key, std::unique_ptr<VideoFrameReader>> m_readers;
};

} // namespace quillet::ffmpeg
