/*
 * Edits tracks made of back-to-back segments, each mapping a span of a source onto the
 * composition's time line. Both insertions build one segment and hand it to place, which pads,
 * cuts, shifts and inserts; scaling cuts at the two ends of its range and restretches what lies
 * between. The edits thus keep a track gapless from 0, which end() relies on when it reads only
 * the last segment. Reading goes the other way: segmentAt finds the segment for a time, and
 * sourceTime turns that time into one in the source.
 */
#include "MediaComposition.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillet {

namespace {

bool usable(MediaTime t) {
    return t.isValid();
}

bool positive(MediaTime t) {
    return t.isValid() && t > MediaTime::zero();
}

// d × num / den at the finest of their timescales. Ratios of media times are
// not exact in 64 bits in general; the long double keeps the error far below
// a tick of any timescale.
MediaTime scaled(MediaTime d, MediaTime num, MediaTime den) {
    if (!d.isValid() || !num.isValid() || !positive(den)) {
        return MediaTime::invalid();
    }
    // Equal ratios return `d` untouched, with its own timescale and no rounding.
    if (num == den) {
        return d;
    }
    // With 1 s × 2 s / 3 s and a finest timescale of 600, seconds is 0.667 and the result 400
    // ticks.
    const int32_t timescale = std::max({d.timescale(), num.timescale(), den.timescale()});
    const long double seconds = static_cast<long double>(d.value()) / d.timescale() *
                                static_cast<long double>(num.value()) / num.timescale() /
                                (static_cast<long double>(den.value()) / den.timescale());
    const long double ticks = std::round(seconds * timescale);
    // Written as a negation so that NaN fails too; the bound sits just under the int64 limit of
    // about 9.22e18, beyond which the cast below would be undefined.
    if (!(std::fabs(ticks) < 9.2e18L)) {
        return MediaTime::invalid();
    }
    return {static_cast<int64_t>(ticks), timescale};
}

// Splits the segment at `at`, which lies strictly inside its target.
std::pair<CompositionSegment, CompositionSegment> split(const CompositionSegment& s, MediaTime at) {
    CompositionSegment first = s;
    CompositionSegment second = s;
    first.target.duration = at - s.target.start;
    second.target.start = at;
    second.target.duration = s.target.end() - at;
    // An empty segment has no source range to divide. Otherwise the cut follows the playing speed:
    // source 10–12 s on target 0–4 s, cut at 1 s, gives 10–10.5 s and 10.5–12 s. Second halves are
    // found by subtraction, so no time is lost to rounding.
    if (!s.isEmpty()) {
        const MediaTime cut = s.sourceTime(at);
        first.sourceRange.duration = cut - s.sourceRange.start;
        second.sourceRange.start = cut;
        second.sourceRange.duration = s.sourceRange.end() - cut;
    }
    return {first, second};
}

// Makes a segment boundary at `at` (when it falls inside a segment) and
// returns the index of the first segment starting at or after it.
size_t cutAt(std::vector<CompositionSegment>& segments, MediaTime at) {
    for (size_t i = 0; i < segments.size(); ++i) {
        const CompositionSegment& s = segments[i];
        // A time already on a boundary splits nothing, so no zero-length segment arises.
        if (at <= s.target.start) {
            return i;
        }
        if (at < s.target.end()) {
            auto [first, second] = split(s, at);
            segments[i] = first;
            segments.insert(segments.begin() + static_cast<std::ptrdiff_t>(i) + 1, second);
            return i + 1;
        }
    }
    return segments.size();
}

// Moves only the targets, so what each segment plays stays the same; `by` is negative when a
// scaled range got shorter.
void shiftFrom(std::vector<CompositionSegment>& segments, size_t from, MediaTime by) {
    for (size_t i = from; i < segments.size(); ++i) {
        segments[i].target.start = segments[i].target.start + by;
    }
}

// Puts `segment` at its target start, moving later segments; an empty
// segment fills any room before it.
void place(CompositionTrack& track, CompositionSegment segment) {
    const MediaTime end = track.end();
    if (segment.target.start > end) {
        CompositionSegment gap;
        gap.target = {end, segment.target.start - end};
        track.segments.push_back(gap);
    }
    // The cut comes after the padding, so the start is now at most the track's end. Later segments
    // shift by exactly the new duration, opening the room the insertion fills.
    const size_t at = cutAt(track.segments, segment.target.start);
    shiftFrom(track.segments, at, segment.target.duration);
    track.segments.insert(track.segments.begin() + static_cast<std::ptrdiff_t>(at),
                          std::move(segment));
}

} // namespace

MediaTimeRange MediaTimeRange::intersection(const MediaTimeRange& other) const {
    const MediaTime from = max(start, other.start);
    const MediaTime to = min(end(), other.end());
    // Ranges 0–2 s and 5–6 s give from 5 and to 2; answering zero keeps the duration from going
    // negative.
    if (!(to > from)) {
        return {from, MediaTime::zero()};
    }
    return {from, to - from};
}

MediaTime CompositionSegment::sourceTime(MediaTime time) const {
    const MediaTime offset = time - target.start;
    // At normal speed the offset is added exactly, without the rounding of scaled. Otherwise 2 s
    // of source on a 4 s target plays its 0.5 s mark at offset 1 s.
    if (sourceRange.duration == target.duration) {
        return sourceRange.start + offset;
    }
    return sourceRange.start + scaled(offset, sourceRange.duration, target.duration);
}

MediaTime CompositionTrack::end() const {
    return segments.empty() ? MediaTime::zero() : segments.back().target.end();
}

const CompositionSegment* CompositionTrack::segmentAt(MediaTime time) const {
    // Tracks hold few segments; the export asks in rising time anyway.
    for (const CompositionSegment& s : segments) {
        // The half-open test gives a shared boundary to the later segment.
        if (s.target.contains(time)) {
            return &s;
        }
    }
    return nullptr;
}

// Adding a track may reallocate the list, so pointers obtained from track() must not be kept
// across this call.
int32_t MediaComposition::addTrack(MediaType type) {
    CompositionTrack track;
    track.trackID = m_nextTrackID++;
    track.type = type;
    m_tracks.push_back(std::move(track));
    return m_tracks.back().trackID;
}

const CompositionTrack* MediaComposition::track(int32_t trackID) const {
    for (const CompositionTrack& t : m_tracks) {
        if (t.trackID == trackID) {
            return &t;
        }
    }
    return nullptr;
}

CompositionTrack* MediaComposition::mutableTrack(int32_t trackID) {
    // Casting const away is sound because this method is itself non-const, so the tracks are
    // modifiable; null passes through.
    return const_cast<CompositionTrack*>(track(trackID));
}

void MediaComposition::insertTimeRange(int32_t trackID, const MediaTimeRange& sourceRange,
                                       const QString& source, int sourceTrack, MediaTime at) {
    CompositionTrack* track = mutableTrack(trackID);
    // An empty source is refused because it would mark the segment as empty, and a negative `at`
    // because tracks start at 0.
    if (!track || source.isEmpty() || !usable(sourceRange.start) ||
        !positive(sourceRange.duration) || !usable(at) || at < MediaTime::zero()) {
        return;
    }
    CompositionSegment segment;
    segment.source = source;
    segment.sourceTrack = sourceTrack;
    segment.sourceRange = sourceRange;
    segment.target = {at, sourceRange.duration};
    place(*track, std::move(segment));
}

void MediaComposition::insertEmptyTimeRange(int32_t trackID, const MediaTimeRange& range) {
    CompositionTrack* track = mutableTrack(trackID);
    if (!track || !usable(range.start) || range.start < MediaTime::zero() ||
        !positive(range.duration)) {
        return;
    }
    CompositionSegment segment;
    segment.target = range;
    place(*track, std::move(segment));
}

void MediaComposition::scaleTimeRange(int32_t trackID, const MediaTimeRange& range,
                                      MediaTime duration) {
    CompositionTrack* track = mutableTrack(trackID);
    // A negative start is let through here, since the intersection below clips it to 0.
    if (!track || !usable(range.start) || !positive(range.duration) || !positive(duration)) {
        return;
    }
    const MediaTimeRange inside = range.intersection({MediaTime::zero(), track->end()});
    if (inside.isEmpty()) {
        return;
    }
    // Only the part that exists is scaled, to its share of the new length.
    const MediaTime target = scaled(inside.duration, duration, range.duration);
    // Checked before any cut, so a length that rounds to zero or overflows leaves the track as it
    // was. Scaling 2–6 s to 2 s on a track ending at 4 s keeps 2–4 s and yields a target of 1 s.
    if (!positive(target)) {
        return;
    }
    auto& segments = track->segments;
    // The start is cut first: the second cut lies later and inserts behind `first`, so that index
    // stays right.
    const size_t first = cutAt(segments, inside.start);
    const size_t last = cutAt(segments, inside.end());
    MediaTime at = inside.start;
    for (size_t i = first; i < last; ++i) {
        CompositionSegment& s = segments[i];
        // The last one takes what is left, so the whole lasts exactly `target`.
        const MediaTime length = i + 1 == last ? inside.start + target - at
                                               : scaled(s.target.duration, target, inside.duration);
        // Only the target changes; sourceTime derives the new speed from its ratio to the source
        // range.
        s.target = {at, length};
        at = at + length;
    }
    shiftFrom(segments, last, target - inside.duration);
}

MediaTime MediaComposition::duration() const {
    MediaTime longest = MediaTime::zero();
    for (const CompositionTrack& t : m_tracks) {
        longest = max(longest, t.end());
    }
    return longest;
}

} // namespace quillet
