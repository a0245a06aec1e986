#include "MovieFinalizer.h"

#include "FFmpegError.h"
#include "FFmpegHandles.h"
#include "MovieMuxer.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace quillet::ffmpeg {

namespace {

bool syncFile(const QByteArray& path) {
    int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

void syncFolderOf(const QByteArray& path) {
    int slash = path.lastIndexOf('/');
    QByteArray folder = slash > 0 ? path.left(slash) : QByteArray(".");
    int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

Error finishingError(int ret) {
    return mediaError(QStringLiteral("Could not complete the recording file"), ret);
}

// One pass; false when the reserved index room was too small.
bool writeMovie(const QByteArray& recording, const QByteArray& temporary, const FinalPlan& plan,
                bool reserveIndex) {
    AVFormatContext* rawIn = nullptr;
    int ret = avformat_open_input(&rawIn, recording.constData(), nullptr, nullptr);
    if (ret < 0) {
        throw finishingError(ret);
    }
    InputFormatPtr in(rawIn);

    AVFormatContext* rawOut = nullptr;
    ret = avformat_alloc_output_context2(&rawOut, nullptr, plan.container, temporary.constData());
    if (ret < 0 || !rawOut) {
        throw finishingError(ret);
    }
    OutputFormatPtr out(rawOut);

    std::vector<int> outputOf(in->nb_streams, -1);
    std::vector<int64_t> primingOf(in->nb_streams, 0);
    for (const FinalTrack& track : plan.tracks) {
        if (track.stream < 0 || track.stream >= static_cast<int>(in->nb_streams)) {
            continue;
        }
        AVStream* source = in->streams[track.stream];
        AVStream* stream = avformat_new_stream(out.get(), nullptr);
        if (!stream) {
            throw finishingError(AVERROR(ENOMEM));
        }
        ret = avcodec_parameters_copy(stream->codecpar, source->codecpar);
        if (ret < 0) {
            throw finishingError(ret);
        }
        stream->codecpar->codec_tag = 0;
        if (stream->codecpar->codec_id == AV_CODEC_ID_AAC && stream->codecpar->frame_size == 0) {
            stream->codecpar->frame_size = 1024;
        }
        stream->time_base = source->time_base;
        stream->avg_frame_rate = source->avg_frame_rate;
        stream->disposition = track.isDefault ? AV_DISPOSITION_DEFAULT : 0;
        av_dict_copy(&stream->metadata, source->metadata, 0);
        outputOf[static_cast<size_t>(track.stream)] = stream->index;
        if (track.primingFrames > 0 && source->codecpar->sample_rate > 0) {
            primingOf[static_cast<size_t>(track.stream)] =
                av_rescale_q(track.primingFrames, AVRational{1, source->codecpar->sample_rate},
                             source->time_base);
        }
    }

    AVIOContext* rawIo = nullptr;
    ret = avio_open(&rawIo, temporary.constData(), AVIO_FLAG_WRITE);
    if (ret < 0) {
        throw finishingError(ret);
    }
    IoPtr io(rawIo);
    out->pb = io.get();

    Dictionary options;
    if (reserveIndex) {
        const int64_t room =
            MovieMuxer::indexRoom(plan.packets, static_cast<int>(plan.tracks.size()));
        options.set("moov_size", std::to_string(room).c_str());
        options.set("movflags", "+write_colr");
    } else {
        options.set("movflags", "+faststart+write_colr");
    }
    ret = avformat_write_header(out.get(), options.address());
    if (ret < 0) {
        out->pb = nullptr;
        throw finishingError(ret);
    }

    PacketPtr packet = makePacket();
    // The last video packet is held back: its duration runs to the end.
    PacketPtr held = makePacket();
    if (!packet || !held) {
        out->pb = nullptr;
        throw finishingError(AVERROR(ENOMEM));
    }
    bool holding = false;
    int heldSource = -1;
    auto endIn = [&](const AVStream* s) -> int64_t {
        if (!plan.end) {
            return INT64_MAX;
        }
        return av_rescale_q(plan.end->value(), AVRational{1, plan.end->timescale()}, s->time_base);
    };
    auto writeOut = [&](AVPacket* p, int source) {
        AVStream* from = in->streams[source];
        AVStream* to = out->streams[outputOf[static_cast<size_t>(source)]];
        av_packet_rescale_ts(p, from->time_base, to->time_base);
        p->stream_index = to->index;
        p->pos = -1;
        int r = av_interleaved_write_frame(out.get(), p);
        if (r < 0) {
            out->pb = nullptr;
            throw finishingError(r);
        }
    };
    while ((ret = av_read_frame(in.get(), packet.get())) >= 0) {
        int source = packet->stream_index;
        if (source < 0 || source >= static_cast<int>(in->nb_streams) ||
            outputOf[static_cast<size_t>(source)] < 0) {
            av_packet_unref(packet.get());
            continue;
        }
        AVStream* from = in->streams[source];
        int64_t priming = primingOf[static_cast<size_t>(source)];
        packet->pts -= priming;
        packet->dts -= priming;
        if (packet->pts >= endIn(from)) {
            av_packet_unref(packet.get());
            continue;
        }
        if (from->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            if (holding) {
                held->duration = packet->pts - held->pts;
                writeOut(held.get(), heldSource);
            }
            av_packet_unref(held.get());
            av_packet_move_ref(held.get(), packet.get());
            holding = true;
            heldSource = source;
            continue;
        }
        writeOut(packet.get(), source);
        av_packet_unref(packet.get());
    }
    if (ret != AVERROR_EOF) {
        out->pb = nullptr;
        throw finishingError(ret);
    }
    if (holding) {
        int64_t end = endIn(in->streams[heldSource]);
        if (end != INT64_MAX && end > held->pts) {
            held->duration = end - held->pts;
        }
        writeOut(held.get(), heldSource);
    }
    ret = av_write_trailer(out.get());
    out->pb = nullptr;
    if (ret < 0) {
        if (reserveIndex) {
            return false;
        }
        throw finishingError(ret);
    }
    AVIOContext* closing = io.release();
    ret = avio_closep(&closing);
    if (ret < 0) {
        throw finishingError(ret);
    }
    return true;
}

} // namespace

void finalizeMovie(const QString& recording, const QString& output, const FinalPlan& plan) {
    QByteArray from = QFile::encodeName(recording);
    QByteArray to = QFile::encodeName(output);
    QByteArray temporary = to + ".finishing";
    try {
        if (!writeMovie(from, temporary, plan, true)) {
            writeMovie(from, temporary, plan, false);
        }
    } catch (...) {
        ::unlink(temporary.constData());
        throw;
    }
    if (!syncFile(temporary) || ::rename(temporary.constData(), to.constData()) != 0) {
        int error = errno;
        ::unlink(temporary.constData());
        throw finishingError(AVERROR(error));
    }
    syncFolderOf(to);
}

} // namespace quillet::ffmpeg
