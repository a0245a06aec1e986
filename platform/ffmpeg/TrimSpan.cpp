#include "TrimSpan.h"

#include "FFmpegError.h"

#include <QCoreApplication>
#include <algorithm>

namespace quillet::ffmpeg {

namespace {

int64_t ticks(MediaTime time, AVRational timeBase) {
    return av_rescale_q_rnd(time.value(), AVRational{1, time.timescale()}, timeBase,
                            AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
}

} // namespace

TrimSpan trimSpan(const std::vector<IndexedPicture>& pictures, AVRational timeBase,
                  const std::optional<MediaTimeRange>& trim, int64_t trackEnd) {
    TrimSpan span;
    const int64_t firstTime = pictures.empty() ? 0 : pictures.front().time;
    span.start = trim ? std::max(ticks(trim->start, timeBase), firstTime) : firstTime;
    span.end = trim ? std::min(ticks(trim->end(), timeBase), trackEnd) : trackEnd;
    auto after = [&](int64_t t) {
        return size_t(
            std::upper_bound(pictures.begin(), pictures.end(), t,
                             [](int64_t v, const IndexedPicture& p) { return v < p.time; }) -
            pictures.begin());
    };
    auto from = [&](int64_t t) {
        return size_t(
            std::lower_bound(pictures.begin(), pictures.end(), t,
                             [](const IndexedPicture& p, int64_t v) { return p.time < v; }) -
            pictures.begin());
    };
    const size_t shownAtStart = after(span.start);
    span.first = shownAtStart == 0 ? 0 : shownAtStart - 1;
    span.last = from(span.end);
    if (pictures.empty() || span.end <= span.start || span.last <= span.first) {
        throw mediaError(QCoreApplication::translate(
            "TrimSpan", "The part to keep holds no picture of the recording."));
    }
    span.nextKey = span.last;
    for (size_t i = span.first + 1; i < span.last; ++i) {
        if (pictures[i].key) {
            span.nextKey = i;
            break;
        }
    }
    // A key picture right at the start is copied too.
    if (pictures[span.first].key && pictures[span.first].time == span.start) {
        span.nextKey = span.first;
    }
    return span;
}

int64_t trackEnd(const VideoDecoder& decoder) {
    const AVStream* st = decoder.stream();
    const auto& pictures = decoder.pictures();
    const int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0) {
        return start + st->duration;
    }
    int64_t frame = 1;
    if (st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0) {
        frame = std::max<int64_t>(1, av_rescale_q(1, av_inv_q(st->avg_frame_rate), st->time_base));
    }
    return pictures.back().time + frame;
}

} // namespace quillet::ffmpeg
