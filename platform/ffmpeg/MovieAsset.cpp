#include "MovieAsset.h"

#include "FFmpegError.h"
#include "FFmpegHandles.h"
#include "MovieInput.h"

#include <QCoreApplication>
#include <QFile>
#include <vector>

namespace quillet::ffmpeg {

namespace {

Error readError(int ret) {
    return mediaError(QCoreApplication::translate("MovieAsset", "Could not read the movie"), ret);
}

MediaTime timeOf(int64_t ticks, AVRational base) {
    return MediaTime(ticks * base.num, base.den);
}

struct Span {
    int64_t first = INT64_MAX;
    int64_t end = INT64_MIN;
    bool known() const { return first != INT64_MAX && end > first; }
};

// Where each track's samples start and end, from every packet: exact for
// fragmented files too, whose headers say nothing of their length.
std::vector<Span> scanPackets(AVFormatContext* format, unsigned streams) {
    std::vector<Span> spans(streams);
    PacketPtr packet = makePacket();
    if (!packet) {
        throw readError(AVERROR(ENOMEM));
    }
    int ret = 0;
    while ((ret = av_read_frame(format, packet.get())) >= 0) {
        const int index = packet->stream_index;
        if (index >= 0 && index < static_cast<int>(spans.size()) && packet->pts != AV_NOPTS_VALUE &&
            !(packet->flags & AV_PKT_FLAG_DISCARD)) {
            Span& span = spans[static_cast<size_t>(index)];
            span.first = std::min(span.first, packet->pts);
            span.end = std::max(span.end, packet->pts + std::max<int64_t>(packet->duration, 0));
        }
        av_packet_unref(packet.get());
    }
    if (ret != AVERROR_EOF) {
        throw readError(ret);
    }
    return spans;
}

} // namespace

MediaAssetInfo readMovieAsset(const QString& path) {
    MovieInput format(path);
    const int ret = avformat_find_stream_info(format.get(), nullptr);
    if (ret < 0) {
        throw readError(ret);
    }
    // The tracks are those the header names; a stream the demuxer adds while
    // the packets are scanned is left out.
    const unsigned streams = format->nb_streams;

    // An indexed file states each track's start and length in its header.
    std::vector<Span> spans(streams);
    bool complete = true;
    for (unsigned i = 0; i < streams; ++i) {
        const AVStream* s = format->streams[i];
        const auto type = s->codecpar->codec_type;
        if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO) {
            continue;
        }
        if (s->start_time == AV_NOPTS_VALUE || s->duration == AV_NOPTS_VALUE || s->duration <= 0) {
            complete = false;
            continue;
        }
        spans[i] = {s->start_time, s->start_time + s->duration};
    }
    if (!complete) {
        spans = scanPackets(format.get(), streams);
    }

    MediaAssetInfo asset;
    for (unsigned i = 0; i < streams; ++i) {
        const AVStream* s = format->streams[i];
        const auto type = s->codecpar->codec_type;
        const bool cover = s->disposition & AV_DISPOSITION_ATTACHED_PIC;
        if ((type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO) || cover) {
            continue;
        }
        MediaTrackInfo track;
        track.trackIndex = static_cast<int>(i);
        // A track without samples stays, with an empty range.
        if (spans[i].known()) {
            track.timeRange.start = timeOf(spans[i].first, s->time_base);
            track.timeRange.duration = timeOf(spans[i].end - spans[i].first, s->time_base);
            asset.duration = max(asset.duration, track.timeRange.end());
        }
        if (type == AVMEDIA_TYPE_VIDEO) {
            track.type = MediaType::video;
            track.naturalSize = QSize(s->codecpar->width, s->codecpar->height);
            asset.videoTracks.push_back(track);
        } else {
            track.type = MediaType::audio;
            asset.audioTracks.push_back(track);
        }
    }
    // The movie's own length, where its header states it, as a player
    // reads it (it may end a little after the last sample); a length only
    // estimated from the bit rate is not taken.
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0 &&
        format->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE) {
        asset.duration = timeOf(format->duration, AVRational{1, AV_TIME_BASE});
    }
    return asset;
}

} // namespace quillet::ffmpeg
