#include "InterruptedMovie.h"

#include "FFmpegError.h"
#include "FFmpegHandles.h"
#include "MovieFinalizer.h"
#include "MovieInput.h"
#include "base/PlainFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QtEndian>
#include <vector>

namespace quillet::ffmpeg {

namespace {

// FFmpeg's AAC encoder primes every track with one frame of this many
// samples; the interrupted file does not say it.
constexpr int aacPriming = 1024;

Error readError(const QString& path, const QString& reason) {
    return Error(
        QStringLiteral("Quillet"), 1,
        QCoreApplication::translate("InterruptedMovie", "Could not read the movie “%1”: %2.")
            .arg(path, reason));
}

} // namespace

bool isInterruptedMovie(const QString& path) {
    const FileDescriptor fd = PlainFile::openForReading(
        path, QCoreApplication::translate("InterruptedMovie", "the movie"));
    QFile file;
    if (!file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        throw readError(QDir::toNativeSeparators(path), file.errorString());
    }
    // The top-level boxes: a fragment ("moof") means the writer never got to
    // rewrite the file.
    qint64 offset = 0;
    const qint64 size = file.size();
    while (offset + 8 <= size) {
        if (!file.seek(offset)) {
            break;
        }
        const QByteArray header = file.read(16);
        if (header.size() < 8) {
            break;
        }
        qint64 boxSize = qFromBigEndian<quint32>(header.constData());
        const QByteArray type = header.mid(4, 4);
        if (boxSize == 1 && header.size() >= 16) {
            boxSize = qint64(qFromBigEndian<quint64>(header.constData() + 8));
        } else if (boxSize == 0) {
            boxSize = size - offset;
        }
        if (type == "moof") {
            return true;
        }
        if (boxSize < 8) {
            break;
        }
        offset += boxSize;
    }
    return false;
}

void completeInterruptedMovie(const QString& path) {
    MovieInput in(path);
    int ret = avformat_find_stream_info(in.get(), nullptr);
    if (ret < 0) {
        throw mediaError(
            QCoreApplication::translate("InterruptedMovie", "Could not read the recording file"),
            ret);
    }
    // Packets per stream, to keep only the tracks that hold any and to size
    // the index. A stream that turns up only while the packets are read is
    // none of the recording's, and is left out.
    std::vector<int64_t> packets(in->nb_streams, 0);
    PacketPtr packet(av_packet_alloc());
    if (!packet) {
        throw mediaError(
            QCoreApplication::translate("InterruptedMovie", "Could not read the recording file"),
            AVERROR(ENOMEM));
    }
    while (av_read_frame(in.get(), packet.get()) >= 0) {
        const int index = packet->stream_index;
        if (index >= 0 && static_cast<size_t>(index) < packets.size()) {
            ++packets[static_cast<size_t>(index)];
        }
        av_packet_unref(packet.get());
    }
    FinalPlan plan;
    bool video = false;
    bool sound = false;
    for (unsigned i = 0; i < packets.size(); ++i) {
        const AVCodecParameters* codec = in->streams[i]->codecpar;
        if (packets[i] == 0) {
            continue;
        }
        FinalTrack track;
        track.stream = int(i);
        if (codec->codec_type == AVMEDIA_TYPE_VIDEO && !video) {
            track.isDefault = video = true;
        } else if (codec->codec_type == AVMEDIA_TYPE_AUDIO) {
            track.isDefault = !sound;
            sound = true;
            track.primingFrames = codec->initial_padding > 0           ? codec->initial_padding
                                  : codec->codec_id == AV_CODEC_ID_AAC ? aacPriming
                                                                       : 0;
        } else {
            continue;
        }
        plan.tracks.push_back(track);
        plan.packets += packets[i];
    }
    if (!video) {
        throw Error(QStringLiteral("Quillet"), 1,
                    QCoreApplication::translate("InterruptedMovie",
                                                "The recording did not contain any video frames."));
    }
    in.reset();
    finalizeMovie(path, path, plan);
}

} // namespace quillet::ffmpeg
