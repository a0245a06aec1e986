#include "TrackPlayer.h"

namespace quillet::ffmpeg {

namespace {
// Decoders for the next segment start this long before it plays.
const MediaTime kReadAhead(2, 1);
} // namespace

TrackPlayer::TrackPlayer(const CompositionTrack& track, QSize cover)
    : m_track(track)
    , m_cover(cover) {}

void TrackPlayer::prepare(MediaTime time) {
    std::map<Key, std::unique_ptr<VideoFrameReader>> kept;
    for (const CompositionSegment& s : m_track.segments) {
        if (s.isEmpty() || !(s.target.end() > time) || !(s.target.start < time + kReadAhead)) {
            continue;
        }
        const Key key{s.source, s.sourceTrack};
        if (kept.count(key)) {
            continue;
        }
        auto open = m_readers.find(key);
        if (open != m_readers.end()) {
            kept.emplace(key, std::move(open->second));
        } else {
            kept.emplace(key, std::make_unique<VideoFrameReader>(s.source, s.sourceTrack, m_cover));
        }
    }
    m_readers = std::move(kept);
}

std::shared_ptr<const PixelBuffer> TrackPlayer::frameAt(MediaTime time) {
    const CompositionSegment* s = m_track.segmentAt(time);
    if (!s || s->isEmpty()) {
        return nullptr;
    }
    const Key key{s->source, s->sourceTrack};
    auto reader = m_readers.find(key);
    if (reader == m_readers.end()) {
        reader = m_readers
                     .emplace(key, std::make_unique<VideoFrameReader>(s->source, s->sourceTrack,
                                                                      m_cover))
                     .first;
    }
    return reader->second->frameAt(s->sourceTime(time));
}

} // namespace quillet::ffmpeg
