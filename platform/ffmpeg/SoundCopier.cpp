#include "SoundCopier.h"

#include "FFmpegError.h"
#include "MovieMuxer.h"

#include <QCoreApplication>
#include <cerrno>
#include <cmath>

namespace quillet::ffmpeg {

SoundCopier::SoundCopier(const MediaComposition& composition) {
    for (const CompositionTrack& track : composition.tracks()) {
        if (track.type != MediaType::audio) {
            continue;
        }
        for (const CompositionSegment& s : track.segments) {
            if (!s.isEmpty()) {
                m_uses.push_back({&track, s, 0});
            }
        }
    }
    for (Use& use : m_uses) {
        use.file = fileFor(use.segment.source);
    }
}

void SoundCopier::addStreams(MovieMuxer& muxer) {
    std::map<const CompositionTrack*, int> streams;
    for (Use& use : m_uses) {
        auto known = streams.find(use.track);
        if (known == streams.end()) {
            const AVStream* source = sourceStream(use);
            if (!source) {
                throw mediaError(QCoreApplication::translate("SoundCopier",
                                                             "The movie has no such sound track."));
            }
            known = streams.emplace(use.track, muxer.addStream(source)).first;
        }
        use.stream = known->second;
    }
    m_muxer = &muxer;
    for (File& file : m_files) {
        for (unsigned i = 0; i < file.format->nb_streams; ++i) {
            file.format->streams[i]->discard =
                file.used.count(int(i)) ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        }
    }
}

int64_t SoundCopier::expectedPackets(MediaTime duration) const {
    int64_t packets = 0;
    for (const Use& use : m_uses) {
        const AVFormatContext* format = m_files[use.file].format.get();
        const int index = use.segment.sourceTrack;
        if (index < 0 || index >= static_cast<int>(format->nb_streams)) {
            continue;
        }
        const AVCodecParameters* p = format->streams[index]->codecpar;
        const double rate = p->sample_rate > 0 ? p->sample_rate : 96000;
        const double size = p->frame_size > 0 ? p->frame_size : 1024;
        packets += static_cast<int64_t>(std::ceil(duration.seconds() * rate / size)) + 16;
    }
    return packets;
}

void SoundCopier::copy(std::optional<MediaTime> until) {
    for (File& file : m_files) {
        for (;;) {
            if (!file.pending) {
                if (file.ended) {
                    break;
                }
                file.pending = makePacket();
                if (!file.pending) {
                    throw mediaError(
                        QCoreApplication::translate("SoundCopier", "Could not copy the sound"),
                        AVERROR(ENOMEM));
                }
                int ret = av_read_frame(file.format.get(), file.pending.get());
                if (ret == AVERROR_EOF) {
                    file.ended = true;
                    file.pending.reset();
                    break;
                }
                if (ret < 0) {
                    throw mediaError(
                        QCoreApplication::translate("SoundCopier", "Could not read the movie"),
                        ret);
                }
            }
            AVPacket* packet = file.pending.get();
            // Only the streams the file had when it was opened.
            if (packet->stream_index < 0 || packet->stream_index >= file.streams) {
                file.pending.reset();
                continue;
            }
            const AVStream* from = file.format->streams[packet->stream_index];
            if (until && packet->dts != AV_NOPTS_VALUE &&
                MediaTime(packet->dts * from->time_base.num, from->time_base.den) >= *until) {
                break;
            }
            place(file, *packet, from);
            file.pending.reset();
        }
    }
}

size_t SoundCopier::fileFor(const QString& path) {
    for (size_t i = 0; i < m_files.size(); ++i) {
        if (m_files[i].path == path) {
            return i;
        }
    }
    File file{path, MovieInput(path)};
    const int ret = avformat_find_stream_info(file.format.get(), nullptr);
    if (ret < 0) {
        throw mediaError(QCoreApplication::translate("SoundCopier", "Could not read the movie"),
                         ret);
    }
    file.streams = static_cast<int>(file.format->nb_streams);
    m_files.push_back(std::move(file));
    return m_files.size() - 1;
}

const AVStream* SoundCopier::sourceStream(Use& use) {
    File& file = m_files[use.file];
    const int index = use.segment.sourceTrack;
    if (index < 0 || index >= static_cast<int>(file.format->nb_streams) ||
        file.format->streams[index]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) {
        return nullptr;
    }
    file.used[index] = 1;
    return file.format->streams[index];
}

void SoundCopier::place(File& file, const AVPacket& packet, const AVStream* from) {
    if (packet.pts == AV_NOPTS_VALUE) {
        return;
    }
    const AVRational base = from->time_base;
    const MediaTime start(packet.pts * base.num, base.den);
    const MediaTime end(std::max<int64_t>(packet.pts + packet.duration, packet.pts + 1) * base.num,
                        base.den);
    for (const Use& use : m_uses) {
        if (m_files.data() + use.file != &file || use.segment.sourceTrack != packet.stream_index) {
            continue;
        }
        const MediaTimeRange& range = use.segment.sourceRange;
        // The packet just before the range's start is kept too: the
        // decoder needs it (encoder priming at the track's start, which
        // the file marks as not to be played, or AAC's pre-roll inside
        // it), and the file's edit list skips its sound.
        const bool preroll = !(end + (end - start) < range.start);
        if (!(start < range.end()) || (!(end > range.start) && !preroll)) {
            continue;
        }
        PacketPtr copy(av_packet_clone(&packet));
        if (!copy) {
            throw mediaError(QCoreApplication::translate("SoundCopier", "Could not copy the sound"),
                             AVERROR(ENOMEM));
        }
        const MediaTime shift = use.segment.target.start - range.start;
        const int64_t ticks = av_rescale_q(shift.value(), AVRational{1, shift.timescale()}, base);
        if (copy->pts != AV_NOPTS_VALUE) {
            copy->pts += ticks;
        }
        if (copy->dts != AV_NOPTS_VALUE) {
            copy->dts += ticks;
        }
        copy->pos = -1;
        if (!m_muxer->write(use.stream, copy.get(), base)) {
            throw m_muxer->error().value_or(mediaError(QCoreApplication::translate(
                "SoundCopier", "Could not write to the recording file")));
        }
    }
}

} // namespace quillet::ffmpeg
