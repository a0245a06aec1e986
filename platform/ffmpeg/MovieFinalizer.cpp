#include "MovieFinalizer.h"

#include "FFmpegError.h"
#include "FFmpegHandles.h"
#include "MovieInput.h"
#include "MovieMuxer.h"
#include "base/PlainFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace quillet::ffmpeg {

namespace {

constexpr int kIoBufferSize = 256 * 1024;

// The new name is an entry in the folder, which needs an fsync of its own to survive a power cut.
// Failure is ignored, as the movie is already in place by then.
void syncFolderOf(const QByteArray& path) {
    int slash = path.lastIndexOf('/');
    QByteArray folder = slash > 0 ? path.left(slash) : QByteArray(".");
    int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

int writeFile(void* opaque, uint8_t* buffer, int size) {
    const int fd = *static_cast<const int*>(opaque);
    int done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, buffer + done, static_cast<size_t>(size - done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return AVERROR(errno);
        }
        done += static_cast<int>(n);
    }
    return size;
}

int64_t seekFile(void* opaque, int64_t offset, int whence) {
    const int fd = *static_cast<const int*>(opaque);
    if (whence & AVSEEK_SIZE) {
        const off_t here = ::lseek(fd, 0, SEEK_CUR);
        const off_t end = ::lseek(fd, 0, SEEK_END);
        ::lseek(fd, here, SEEK_SET);
        return end < 0 ? AVERROR(errno) : int64_t(end);
    }
    const off_t at = ::lseek(fd, offset, whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : int64_t(at);
}

// The output read back while it is written (moving the index to the front
// does so), at a place of its own.
struct ReadBack {
    int fd;
    int64_t at = 0;
};

int readBack(void* opaque, uint8_t* buffer, int size) {
    auto* r = static_cast<ReadBack*>(opaque);
    for (;;) {
        const ssize_t got = ::pread(r->fd, buffer, static_cast<size_t>(size), r->at);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return AVERROR(errno);
        }
        r->at += got;
        return got == 0 ? AVERROR_EOF : static_cast<int>(got);
    }
}

int64_t seekBack(void* opaque, int64_t offset, int whence) {
    auto* r = static_cast<ReadBack*>(opaque);
    struct stat info {};
    if (::fstat(r->fd, &info) != 0) {
        return AVERROR(errno);
    }
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        return int64_t(info.st_size);
    case SEEK_SET:
        r->at = offset;
        return r->at;
    case SEEK_CUR:
        r->at += offset;
        return r->at;
    case SEEK_END:
        r->at = int64_t(info.st_size) + offset;
        return r->at;
    }
    return AVERROR(EINVAL);
}

// The muxer opens nothing but the output itself, for reading.
int openOutput(AVFormatContext* s, AVIOContext** pb, const char*, int flags, AVDictionary**) {
    if (flags & AVIO_FLAG_WRITE) {
        return AVERROR(EPERM);
    }
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
    auto* back = new ReadBack{*static_cast<const int*>(s->opaque)};
    *pb = buffer ? avio_alloc_context(buffer, kIoBufferSize, 0, back, &readBack, nullptr, &seekBack)
                 : nullptr;
    if (!*pb) {
        av_free(buffer);
        delete back;
        return AVERROR(ENOMEM);
    }
    return 0;
}

int closeOutput(AVFormatContext*, AVIOContext* pb) {
    if (pb) {
        delete static_cast<ReadBack*>(pb->opaque);
        CustomIoFree()(pb);
    }
    return 0;
}

Error finishingError(int ret) {
    return mediaError(
        QCoreApplication::translate("MovieFinalizer", "Could not complete the recording file"),
        ret);
}

// One pass into the file open at `fd`, from its start; false when the
// reserved index room was too small.
bool writeMovie(const QString& recording, int fd, const FinalPlan& plan, bool reserveIndex) {
    MovieInput in(recording);
    // The streams known now; one the demuxer adds while reading is dropped.
    const unsigned streams = in->nb_streams;

    AVFormatContext* rawOut = nullptr;
    int ret = avformat_alloc_output_context2(&rawOut, nullptr, plan.container, nullptr);
    if (ret < 0 || !rawOut) {
        throw finishingError(ret);
    }
    OutputFormatPtr out(rawOut);

    std::vector<int> outputOf(streams, -1);
    std::vector<int64_t> primingOf(streams, 0);
    for (const FinalTrack& track : plan.tracks) {
        if (track.stream < 0 || track.stream >= static_cast<int>(streams)) {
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

    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) {
        throw finishingError(AVERROR(errno));
    }
    int descriptor = fd;
    CustomIoPtr io;
    if (auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize))) {
        io.reset(avio_alloc_context(buffer, kIoBufferSize, 1, &descriptor, nullptr, &writeFile,
                                    &seekFile));
        if (!io) {
            av_free(buffer);
        }
    }
    if (!io) {
        throw finishingError(AVERROR(ENOMEM));
    }
    out->pb = io.get();
    out->flags |= AVFMT_FLAG_CUSTOM_IO;
    out->opaque = &descriptor;
    out->io_open = &openOutput;
    out->io_close2 = &closeOutput;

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
        if (source < 0 || source >= static_cast<int>(streams) ||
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
    avio_flush(io.get());
    if (io->error < 0) {
        throw finishingError(io->error);
    }
    return true;
}

} // namespace

void finalizeMovie(const QString& recording, const QString& output, const FinalPlan& plan) {
    // Written under a name of its own beside the output, never through a
    // file or a link that is already there, then renamed into place.
    const QFileInfo target(output);
    PlainFile::Created temporary = PlainFile::createUnique(target.absolutePath(), target.fileName(),
                                                           QStringLiteral(".finishing"), 0600);
    const QByteArray temporaryName = QFile::encodeName(temporary.path);
    const QByteArray to = QFile::encodeName(output);
    try {
        if (!writeMovie(recording, temporary.fd.get(), plan, true)) {
            writeMovie(recording, temporary.fd.get(), plan, false);
        }
        if (::fsync(temporary.fd.get()) != 0 || temporary.fd.close() != 0 ||
            ::rename(temporaryName.constData(), to.constData()) != 0) {
            throw finishingError(AVERROR(errno));
        }
    } catch (...) {
        ::unlink(temporaryName.constData());
        throw;
    }
    syncFolderOf(to);
}

} // namespace quillet::ffmpeg
