#include "TrimmedMovieExport.h"

#include "FFmpegError.h"
#include "H264Encoder.h"
#include "InputOverlayRenderer.h"
#include "MovieMuxer.h"
#include "SlotPictures.h"
#include "SoundCopier.h"
#include "TrimSpan.h"
#include "VideoDecoder.h"
#include "capture/StreamMovieWriter.h"

#include <QByteArray>
#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <map>

namespace quillet::ffmpeg {

namespace {

constexpr AVRational kEncoderTimeBase{1, 90000};
// Sound is copied this far ahead of the picture; the muxer interleaves.
constexpr double kSoundAhead = 1.0;

Error cancelled() {
    return Error(QStringLiteral("FFmpeg"), AVERROR(ECANCELED),
                 QCoreApplication::translate("TrimmedMovieExport", "The export was cancelled."));
}

// The H.264 sequence and picture parameter sets of a stream's header.
struct ParameterSets {
    std::vector<QByteArray> sequence, picture;
    bool operator==(const ParameterSets&) const = default;
    bool empty() const { return sequence.empty() || picture.empty(); }
};

// The NAL units of an Annex B byte stream.
std::vector<QByteArray> annexBUnits(const uint8_t* data, int size) {
    std::vector<QByteArray> units;
    int i = 0;
    int begin = -1;
    while (i + 2 < size) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            if (begin >= 0) {
                int end = i;
                while (end > begin && data[end - 1] == 0) {
                    --end;
                }
                units.emplace_back(reinterpret_cast<const char*>(data + begin), end - begin);
            }
            i += 3;
            begin = i;
        } else {
            ++i;
        }
    }
    if (begin >= 0 && begin < size) {
        units.emplace_back(reinterpret_cast<const char*>(data + begin), size - begin);
    }
    return units;
}

ParameterSets fromAnnexB(const uint8_t* data, int size) {
    ParameterSets sets;
    for (const QByteArray& unit : annexBUnits(data, size)) {
        const int type = unit.isEmpty() ? 0 : unit[0] & 0x1f;
        if (type == 7) {
            sets.sequence.push_back(unit);
        } else if (type == 8) {
            sets.picture.push_back(unit);
        }
    }
    return sets;
}

// An MPEG-4 stream's avcC record; empty sets when it is none.
ParameterSets fromAvcC(const uint8_t* data, int size, int& lengthSize) {
    ParameterSets sets;
    if (!data || size < 7 || data[0] != 1) {
        return sets;
    }
    lengthSize = (data[4] & 3) + 1;
    int at = 5;
    auto read = [&](int count, std::vector<QByteArray>& into) {
        for (int n = 0; n < count; ++n) {
            if (at + 2 > size) {
                return false;
            }
            const int length = (data[at] << 8) | data[at + 1];
            at += 2;
            if (at + length > size) {
                return false;
            }
            into.emplace_back(reinterpret_cast<const char*>(data + at), length);
            at += length;
        }
        return true;
    };
    if (!read(data[at++] & 0x1f, sets.sequence) || at >= size || !read(data[at++], sets.picture)) {
        return {};
    }
    return sets;
}

// The encoder's Annex B packet in the stream's own length-prefixed form.
PacketPtr lengthPrefixed(const AVPacket& packet, int lengthSize) {
    QByteArray out;
    for (const QByteArray& unit : annexBUnits(packet.data, packet.size)) {
        const int type = unit.isEmpty() ? 0 : unit[0] & 0x1f;
        // The stream's header already carries them.
        if (type == 7 || type == 8) {
            continue;
        }
        for (int b = lengthSize - 1; b >= 0; --b) {
            out.append(char((unit.size() >> (8 * b)) & 0xff));
        }
        out.append(unit);
    }
    PacketPtr copy = makePacket();
    if (!copy || av_new_packet(copy.get(), int(out.size())) < 0 ||
        av_packet_copy_props(copy.get(), &packet) < 0) {
        throw mediaError(
            QCoreApplication::translate("TrimmedMovieExport", "Could not write the movie"),
            AVERROR(ENOMEM));
    }
    std::copy(out.begin(), out.end(), copy->data);
    return copy;
}

int roundedRate(AVRational rate) {
    if (rate.num <= 0 || rate.den <= 0) {
        return 0;
    }
    return static_cast<int>(std::lround(av_q2d(rate)));
}

// The movie writer's settings at that frame rate, with one key picture.
VideoSettings headSettings(const AVStream* st, int fps) {
    VideoSettings settings;
    settings.width = st->codecpar->width;
    settings.height = st->codecpar->height;
    settings.expectedFrameRate = fps;
    settings.averageBitRate =
        StreamMovieWriter::averageBitRate(settings.width, settings.height, fps);
    settings.maxKeyFrameInterval = 1 << 20;
    return settings;
}

// An encoder whose stream headers are the source's, when one can be had:
// the recording's frame rate is not in the file, so the likely ones are
// tried.
CodecContextPtr matchingEncoder(const AVStream* st, const FFmpegWriterOptions& options,
                                const ParameterSets& wanted) {
    std::vector<int> rates{roundedRate(st->r_frame_rate),
                           roundedRate(st->avg_frame_rate),
                           30,
                           60,
                           25,
                           24,
                           50,
                           15,
                           20,
                           10};
    std::vector<int> tried;
    // level_idc follows the profile and constraint bytes.
    const int level = wanted.sequence.front().size() > 3 ? uint8_t(wanted.sequence.front()[3]) : 0;
    for (int fps : rates) {
        if (fps <= 0 || fps > 240 || std::count(tried.begin(), tried.end(), fps)) {
            continue;
        }
        tried.push_back(fps);
        CodecContextPtr c =
            openH264Encoder(st->codecpar->width, st->codecpar->height, headSettings(st, fps),
                            options, h264Threads(options.threads, 16), level);
        if (fromAnnexB(c->extradata, c->extradata_size) == wanted) {
            return c;
        }
    }
    return nullptr;
}

} // namespace

void writeTrimmedMovie(const QString& source, const std::optional<MediaTimeRange>& trim,
                       const QString& destination, const FFmpegWriterOptions& writerOptions,
                       const FinishedMovie::Progress& progress, std::stop_token stop,
                       InputOverlayRenderer* overlay) {
    VideoDecoder decoder(source);
    const AVStream* st = decoder.stream();
    const AVRational base = st->time_base;
    const TrimSpan span = trimSpan(decoder.pictures(), base, trim, trackEnd(decoder));
    const auto& pictures = decoder.pictures();

    FFmpegWriterOptions options = writerOptions;
    // Throughput, not delay: frame threads.
    options.slicedThreads = false;
    int lengthSize = 4;
    const ParameterSets sourceSets =
        fromAvcC(st->codecpar->extradata, st->codecpar->extradata_size, lengthSize);
    CodecContextPtr encoder;
    bool copying = false;
    // Drawn on, every picture is encoded again, one a frame slot.
    const bool drawn = overlay && overlay->active();
    int slotRate = 30;
    for (AVRational rate : {st->r_frame_rate, st->avg_frame_rate}) {
        if (rate.num > 0 && rate.den > 0) {
            slotRate = std::clamp(roundedRate(rate), 1, 240);
            break;
        }
    }
    // An overlay moves on its own: at least 30 slots a second, however
    // seldom a still screen's pictures come.
    slotRate = std::max(slotRate, 30);
    if (!drawn && st->codecpar->codec_id == AV_CODEC_ID_H264 && !decoder.reorders() &&
        !sourceSets.empty()) {
        encoder = matchingEncoder(st, options, sourceSets);
        copying = encoder != nullptr;
    }
    // Encoded again whole: the stream's own headers come from the encoder.
    size_t encodeUntil = copying ? span.nextKey : span.last;
    if (!encoder && encodeUntil > span.first) {
        const int fps = drawn ? slotRate : std::max(1, roundedRate(st->avg_frame_rate));
        VideoSettings settings = headSettings(st, fps);
        settings.averageBitRate =
            StreamMovieWriter::averageBitRate(settings.width, settings.height, fps);
        settings.maxKeyFrameInterval = 2 * fps;
        encoder = openH264Encoder(settings.width, settings.height, settings, options,
                                  h264Threads(options.threads, 16));
    }

    // The sound of the kept part, at its place from 0.
    MediaComposition sound;
    const MediaTime start(span.start * base.num, base.den);
    const MediaTime length(span.length() * base.num, base.den);
    for (unsigned i = 0; i < decoder.format()->nb_streams; ++i) {
        if (decoder.format()->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            const int32_t track = sound.addTrack(MediaType::audio);
            sound.insertTimeRange(track, MediaTimeRange{start, length}, source, int(i),
                                  MediaTime::zero());
        }
    }
    SoundCopier copier(sound);
    std::optional<SlotPictures> grid;
    if (drawn) {
        grid.emplace(decoder, span, slotRate);
    }
    const int64_t packets = (grid ? grid->count() : int64_t(span.last - span.first)) + 16 +
                            copier.expectedPackets(length);
    MovieMuxer muxer(destination, IndexFirst{packets});
    struct Abandon {
        MovieMuxer& muxer;
        bool done = false;
        ~Abandon() {
            if (!done) {
                muxer.abandon();
            }
        }
    } abandon{muxer};
    const int video =
        copying ? muxer.addStream(st)
                : muxer.addStream(encoder.get(), kEncoderTimeBase, QStringLiteral("Screen"));
    copier.addStreams(muxer);
    muxer.start();

    // When each picture appears in the result and how long it lasts, in the
    // track's time base.
    auto shownAt = [&](size_t i) { return std::max<int64_t>(0, pictures[i].time - span.start); };
    auto lasts = [&](size_t i) {
        const int64_t until = i + 1 < span.last ? pictures[i + 1].time : span.end;
        return std::max<int64_t>(1, until - std::max(pictures[i].time, span.start));
    };
    auto report = [&](size_t done) {
        if (progress && span.last > span.first) {
            progress(
                std::clamp(double(done - span.first) / double(span.last - span.first), 0.0, 1.0));
        }
    };
    auto write = [&](AVPacket* packet, AVRational from) {
        copier.copy(
            MediaTime::fromSeconds(double(packet->pts) * av_q2d(from) + kSoundAhead, 90000));
        if (!muxer.write(video, packet, from)) {
            throw muxer.error().value_or(mediaError(
                QCoreApplication::translate("TrimmedMovieExport", "Could not write the movie")));
        }
    };

    // The pictures from the in-point to the next key picture, decoded from the
    // key picture before them and encoded again; drawn on, all of them.
    if (grid) {
        PacketPtr packet = makePacket();
        if (!packet) {
            throw mediaError(
                QCoreApplication::translate("TrimmedMovieExport", "Could not write the movie"),
                AVERROR(ENOMEM));
        }
        // Each picture lasts until the next: it is sent once that is known.
        std::map<int64_t, int64_t> durations;
        FramePtr pending;
        auto send = [&](int64_t until) {
            durations[pending->pts] = std::max<int64_t>(1, until - pending->pts);
            av_frame_remove_side_data(pending.get(), AV_FRAME_DATA_REGIONS_OF_INTEREST);
            const int ret = avcodec_send_frame(encoder.get(), pending.get());
            pending.reset();
            if (ret < 0) {
                throw mediaError(
                    QCoreApplication::translate("TrimmedMovieExport", "Could not encode the movie"),
                    ret);
            }
        };
        auto drain = [&] {
            for (;;) {
                const int ret = avcodec_receive_packet(encoder.get(), packet.get());
                if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) {
                    return;
                }
                if (ret < 0) {
                    throw mediaError(QCoreApplication::translate("TrimmedMovieExport",
                                                                 "Could not encode the movie"),
                                     ret);
                }
                auto known = durations.find(packet->pts);
                packet->duration = known != durations.end() ? known->second : 0;
                write(packet.get(), kEncoderTimeBase);
                av_packet_unref(packet.get());
            }
        };
        // A picture at each slot where the movie's picture or the drawing
        // changes, drawn at its slot's time.
        double before = -1;
        for (int64_t slot = 0; slot < grid->count(); ++slot) {
            if (stop.stop_requested()) {
                throw cancelled();
            }
            const AVFrame* shown = grid->at(slot);
            if (!shown) {
                break;
            }
            const double seconds = double(span.start + grid->slotTime(slot)) * av_q2d(base);
            if (slot > 0 && !grid->fresh() && !overlay->moving(before, seconds)) {
                before = seconds;
                continue;
            }
            before = seconds;
            FramePtr frame = overlay->draw(*shown, seconds);
            frame->pts = av_rescale_q(grid->slotTime(slot), base, kEncoderTimeBase);
            frame->pict_type = slot == 0 ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
            if (pending) {
                send(frame->pts);
                drain();
            }
            pending = std::move(frame);
            if (progress) {
                progress(std::clamp(double(slot + 1) / double(grid->count()), 0.0, 1.0));
            }
        }
        if (pending) {
            send(av_rescale_q(span.length(), base, kEncoderTimeBase));
        }
        avcodec_send_frame(encoder.get(), nullptr);
        drain();
    } else if (encodeUntil > span.first) {
        std::map<int64_t, int64_t> durations;
        PacketPtr packet = makePacket();
        FramePtr picture = makeFrame();
        if (!packet || !picture) {
            throw mediaError(
                QCoreApplication::translate("TrimmedMovieExport", "Could not write the movie"),
                AVERROR(ENOMEM));
        }
        auto drain = [&] {
            for (;;) {
                const int ret = avcodec_receive_packet(encoder.get(), packet.get());
                if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) {
                    return;
                }
                if (ret < 0) {
                    throw mediaError(QCoreApplication::translate("TrimmedMovieExport",
                                                                 "Could not encode the movie"),
                                     ret);
                }
                auto known = durations.find(packet->pts);
                packet->duration = known != durations.end() ? known->second : 0;
                if (copying) {
                    PacketPtr converted = lengthPrefixed(*packet, lengthSize);
                    write(converted.get(), kEncoderTimeBase);
                } else {
                    write(packet.get(), kEncoderTimeBase);
                }
                av_packet_unref(packet.get());
            }
        };
        decoder.seek(pictures[span.first].time);
        size_t next = span.first;
        while (next < encodeUntil && decoder.next(picture.get())) {
            if (stop.stop_requested()) {
                throw cancelled();
            }
            const int64_t t = picture->best_effort_timestamp;
            // Pictures before the one shown at the in-point only feed the
            // decoder.
            while (next < encodeUntil && pictures[next].time < t) {
                ++next;
            }
            if (next >= encodeUntil || pictures[next].time != t) {
                av_frame_unref(picture.get());
                continue;
            }
            const int64_t pts = av_rescale_q(shownAt(next), base, kEncoderTimeBase);
            durations[pts] = av_rescale_q(lasts(next), base, kEncoderTimeBase);
            picture->pts = pts;
            picture->pict_type = next == span.first ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
            av_frame_remove_side_data(picture.get(), AV_FRAME_DATA_REGIONS_OF_INTEREST);
            const int ret = avcodec_send_frame(encoder.get(), picture.get());
            av_frame_unref(picture.get());
            if (ret < 0) {
                throw mediaError(
                    QCoreApplication::translate("TrimmedMovieExport", "Could not encode the movie"),
                    ret);
            }
            drain();
            ++next;
            report(next);
        }
        avcodec_send_frame(encoder.get(), nullptr);
        drain();
    }

    // The rest as it is, from its key picture on.
    if (encodeUntil < span.last) {
        MovieInput input(source);
        int ret = avformat_find_stream_info(input.get(), nullptr);
        if (ret < 0) {
            throw mediaError(
                QCoreApplication::translate("TrimmedMovieExport", "Could not read the movie"), ret);
        }
        const int index = decoder.streamIndex();
        const int streams = int(input->nb_streams);
        if (index >= streams) {
            throw mediaError(
                QCoreApplication::translate("TrimmedMovieExport", "Could not read the movie"));
        }
        for (int i = 0; i < streams; ++i) {
            input->streams[i]->discard = i == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        }
        ret = av_seek_frame(input.get(), index, pictures[encodeUntil].time, AVSEEK_FLAG_BACKWARD);
        if (ret < 0) {
            throw mediaError(
                QCoreApplication::translate("TrimmedMovieExport", "Could not read the movie"), ret);
        }
        PacketPtr packet = makePacket();
        if (!packet) {
            throw mediaError(
                QCoreApplication::translate("TrimmedMovieExport", "Could not write the movie"),
                AVERROR(ENOMEM));
        }
        size_t at = encodeUntil;
        while (at < span.last) {
            if (stop.stop_requested()) {
                throw cancelled();
            }
            ret = av_read_frame(input.get(), packet.get());
            if (ret == AVERROR_EOF) {
                break;
            }
            if (ret < 0) {
                throw mediaError(
                    QCoreApplication::translate("TrimmedMovieExport", "Could not read the movie"),
                    ret);
            }
            if (packet->stream_index != index || packet->pts == AV_NOPTS_VALUE ||
                packet->pts < pictures[encodeUntil].time) {
                av_packet_unref(packet.get());
                continue;
            }
            if (packet->pts >= span.end) {
                av_packet_unref(packet.get());
                break;
            }
            while (at < span.last && pictures[at].time < packet->pts) {
                ++at;
            }
            const int64_t dtsOffset = packet->dts != AV_NOPTS_VALUE ? packet->pts - packet->dts : 0;
            const size_t shown = at < span.last ? at : span.last - 1;
            packet->pts = shownAt(shown);
            packet->dts = packet->pts - dtsOffset;
            packet->duration = lasts(shown);
            packet->pos = -1;
            write(packet.get(), base);
            av_packet_unref(packet.get());
            ++at;
            report(at);
        }
    }
    copier.copy(std::nullopt);
    if (stop.stop_requested()) {
        throw cancelled();
    }
    muxer.finish();
    abandon.done = true;
    if (progress) {
        progress(1.0);
    }
}

} // namespace quillet::ffmpeg
