#pragma once

#include "CaptureDevice.h"
#include "base/MediaTime.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace quillet {

// A span of media time, [start, start + duration).
struct MediaTimeRange {
    MediaTime start = MediaTime::zero();
    MediaTime duration = MediaTime::zero();

    MediaTime end() const { return start + duration; }
    // Half-open: the start lies inside, the end does not.
    bool contains(MediaTime time) const { return start <= time && time < end(); }
    bool isEmpty() const { return !(duration > MediaTime::zero()); }
    // The overlap of both; empty (at the later start) when they do not meet.
    MediaTimeRange intersection(const MediaTimeRange& other) const;

    bool operator==(const MediaTimeRange&) const = default;
};

// One piece of a composition track: a range of a source movie's track played
// at a place on the composition's time line, or nothing at all (an empty
// segment).
struct CompositionSegment {
    // The movie file and the index of its track; empty for an empty segment.
    QString source;
    int sourceTrack = -1;
    // The part of the source track, in the source's own time.
    MediaTimeRange sourceRange;
    // Where that part plays. A target longer than the source range plays it
    // slower (a single frame stretched over it shows that frame throughout).
    MediaTimeRange target;

    bool isEmpty() const { return source.isEmpty(); }
    // The source time that plays at composition time `time`, which lies in
    // `target`.
    MediaTime sourceTime(MediaTime time) const;

    bool operator==(const CompositionSegment&) const = default;
};

struct CompositionTrack {
    int32_t trackID = 0;
    MediaType type = MediaType::video;
    // In time order and without holes, from 0 to end().
    std::vector<CompositionSegment> segments;

    MediaTime end() const;
    // The segment playing at `time`, or null before 0 and from end() on.
    const CompositionSegment* segmentAt(MediaTime time) const;
};

// An edit of source movies on one time line: tracks of segments that only
// refer to the source files, as the export reads them. A plain value.
class MediaComposition {
public:
    // A new empty track; identifiers count from 1 and are never reused.
    int32_t addTrack(MediaType type);
    const std::vector<CompositionTrack>& tracks() const { return m_tracks; }
    // Null when there is no such track.
    const CompositionTrack* track(int32_t trackID) const;

    // The edits below do nothing for an unknown track or a range without a
    // positive, valid duration.

    // Plays `sourceRange` of track `sourceTrack` of `source` from `at`; what
    // lay at and after `at` moves later by its duration. An `at` past the
    // track's end leaves an empty segment before it.
    void insertTimeRange(int32_t trackID, const MediaTimeRange& sourceRange, const QString& source,
                         int sourceTrack, MediaTime at);
    // Nothing plays for `range`; what lay at and after its start moves later.
    void insertEmptyTimeRange(int32_t trackID, const MediaTimeRange& range);
    // What played during `range` plays in `duration` instead, every segment
    // in it stretched or shrunk in proportion; later segments move.
    void scaleTimeRange(int32_t trackID, const MediaTimeRange& range, MediaTime duration);

    // The end of the longest track.
    MediaTime duration() const;

private:
    CompositionTrack* mutableTrack(int32_t trackID);

    std::vector<CompositionTrack> m_tracks;
    int32_t m_nextTrackID = 1;
};

} // namespace quillet
