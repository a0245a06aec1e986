#include "MovieMuxer.h"

#include "FFmpegError.h"
#include "base/LastRelease.h"

#include <QCoreApplication>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <unistd.h>

extern "C" {
#include <libavutil/opt.h>
}

namespace quillet::ffmpeg {

namespace {

// How often the file is made whole on disk: a kill loses at most this much
// plus what is still in the encoders.
constexpr auto kFragmentInterval = std::chrono::milliseconds(500);
constexpr int kIoBufferSize = 256 * 1024;
// An upper bound of the index per sample (sizes, times, offsets, chunks,
// sync samples), so the reserved room at the front always suffices.
constexpr int64_t kIndexBytesPerPacket = 48;
constexpr int64_t kIndexBytesPerTrack = 16 * 1024;
constexpr int64_t kIndexBytesFixed = 64 * 1024;

} // namespace

int64_t MovieMuxer::indexRoom(int64_t packets, int tracks) {
    return kIndexBytesFixed + kIndexBytesPerPacket * packets +
           kIndexBytesPerTrack * static_cast<int64_t>(tracks);
}

MovieMuxer::MovieMuxer(const QString& path, bool fragmentEveryFrame, const char* container)
    : m_path(path)
    , m_fragmentEveryFrame(fragmentEveryFrame)
    , m_container(container) {
    create();
}

MovieMuxer::MovieMuxer(const QString& path, IndexFirst layout)
    : m_path(path)
    , m_indexFirst(layout)
    , m_container(m_indexFirst->container) {
    create();
}

void MovieMuxer::create() {
    const QString& path = m_path;
    QByteArray native = path.toLocal8Bit();
    // Always a new file, never one (or a link) already there; private to the
    // user, as the working folder it is made in.
    m_fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        throw mediaError(
            QCoreApplication::translate("MovieMuxer", "Could not create the recording file"),
            AVERROR(errno));
    }
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
    if (buffer) {
        m_io.reset(
            avio_alloc_context(buffer, kIoBufferSize, 1, this, nullptr, &writeToFile, &seekInFile));
        if (!m_io) {
            av_free(buffer);
        }
    }
    AVFormatContext* format = nullptr;
    int ret = m_io ? avformat_alloc_output_context2(&format, nullptr, m_container, nullptr)
                   : AVERROR(ENOMEM);
    if (ret < 0 || !format) {
        closeFile();
        throw mediaError(
            QCoreApplication::translate("MovieMuxer", "Could not create the recording file"), ret);
    }
    m_format.reset(format);
    m_format->pb = m_io.get();
    m_format->flags |= AVFMT_FLAG_CUSTOM_IO;
}

MovieMuxer::~MovieMuxer() {
    stopClock();
    closeFile();
}

int MovieMuxer::addStream(const AVCodecContext* codec, AVRational timeBase, const QString& title) {
    CodecParametersPtr parameters(avcodec_parameters_alloc());
    int ret =
        parameters ? avcodec_parameters_from_context(parameters.get(), codec) : AVERROR(ENOMEM);
    if (ret < 0) {
        throw mediaError(
            QCoreApplication::translate("MovieMuxer", "Could not add a recording track"), ret);
    }
    return addStream(parameters.get(), codec->framerate, timeBase, title);
}

int MovieMuxer::addStream(const AVCodecParameters* parameters, AVRational frameRate,
                          AVRational timeBase, const QString& title) {
    AVStream* stream = avformat_new_stream(m_format.get(), nullptr);
    if (!stream) {
        throw mediaError(
            QCoreApplication::translate("MovieMuxer", "Could not add a recording track"),
            AVERROR(ENOMEM));
    }
    int ret = avcodec_parameters_copy(stream->codecpar, parameters);
    if (ret < 0) {
        throw mediaError(
            QCoreApplication::translate("MovieMuxer", "Could not add a recording track"), ret);
    }
    // The container chooses its own tag for the codec.
    stream->codecpar->codec_tag = 0;
    stream->time_base = timeBase;
    if (frameRate.num > 0) {
        stream->avg_frame_rate = frameRate;
    }
    if (!title.isEmpty()) {
        av_dict_set(&stream->metadata, "handler_name", title.toUtf8().constData(), 0);
    }
    m_tracks.push_back({});
    return stream->index;
}

int MovieMuxer::addStream(const AVStream* source) {
    AVStream* stream = avformat_new_stream(m_format.get(), nullptr);
    if (!stream) {
        throw mediaError(
            QCoreApplication::translate("MovieMuxer", "Could not add a recording track"),
            AVERROR(ENOMEM));
    }
    int ret = avcodec_parameters_copy(stream->codecpar, source->codecpar);
    if (ret < 0) {
        throw mediaError(
            QCoreApplication::translate("MovieMuxer", "Could not add a recording track"), ret);
    }
    stream->codecpar->codec_tag = 0;
    if (stream->codecpar->codec_id == AV_CODEC_ID_AAC && stream->codecpar->frame_size == 0) {
        stream->codecpar->frame_size = 1024;
    }
    stream->time_base = source->time_base;
    stream->avg_frame_rate = source->avg_frame_rate;
    stream->disposition = source->disposition;
    av_dict_copy(&stream->metadata, source->metadata, 0);
    m_tracks.push_back({});
    return stream->index;
}

void MovieMuxer::start() {
    Dictionary options;
    if (m_indexFirst) {
        const int64_t room =
            indexRoom(m_indexFirst->packets, static_cast<int>(m_format->nb_streams));
        if (std::string(m_container) == "mp4" || std::string(m_container) == "mov") {
            options.set("moov_size", std::to_string(room).c_str());
            options.set("movflags", "+write_colr");
        }
        for (const auto& [key, value] : m_indexFirst->muxerOptions) {
            options.set(key.c_str(), value.c_str());
        }
    } else {
        // Fragments are cut by our clock, not by the muxer; the empty index
        // at the front makes every fragment playable on its own.
        options.set("movflags", "frag_custom+empty_moov+default_base_moof");
    }
    int ret = avformat_write_header(m_format.get(), options.address());
    if (ret < 0) {
        throw mediaError(
            QCoreApplication::translate("MovieMuxer", "Could not start the recording file"), ret);
    }
    avio_flush(m_format->pb);
    // The file itself must survive a power cut, not only its contents.
    ::fdatasync(m_fd);
    QByteArray native = m_path.toLocal8Bit();
    int slash = native.lastIndexOf('/');
    int folder = ::open(slash > 0 ? native.left(slash).constData() : ".",
                        O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    {
        std::lock_guard lock(m_mutex);
        m_started = true;
        m_wholeSize = avio_tell(m_format->pb);
    }
    if (!m_indexFirst) {
        m_clock = std::thread([this] {
            try {
                runFragmentClock();
            } catch (...) {
                std::lock_guard lock(m_mutex);
                failLocked(Error::from(std::current_exception()));
            }
        });
    }
}

bool MovieMuxer::write(int stream, AVPacket* packet, AVRational timeBase) {
    std::lock_guard lock(m_mutex);
    if (m_error || !m_started || m_closed) {
        return false;
    }
    AVStream* st = m_format->streams[stream];
    av_packet_rescale_ts(packet, timeBase, st->time_base);
    Track& track = m_tracks[static_cast<size_t>(stream)];
    // Rounding to the track's timescale must never reorder two packets.
    if (packet->dts <= track.lastDts) {
        packet->dts = track.lastDts + 1;
        if (packet->pts < packet->dts) {
            packet->pts = packet->dts;
        }
    }
    track.lastDts = packet->dts;
    packet->stream_index = stream;
    int size = packet->size;
    // A movie written straight out needs its tracks interleaved; fragments
    // keep each track's samples together anyway.
    int ret = m_indexFirst ? av_interleaved_write_frame(m_format.get(), packet)
                           : av_write_frame(m_format.get(), packet);
    if (ret >= 0) {
        ret = m_format->pb->error;
    }
    if (ret < 0) {
        failLocked(mediaError(
            QCoreApplication::translate("MovieMuxer", "Could not write to the recording file"),
            ret));
        return false;
    }
    ++track.packets;
    m_unsynced += size;
    if (m_fragmentEveryFrame && st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
        cutFragmentLocked();
    }
    return true;
}

void MovieMuxer::cutFragmentLocked() {
    if (m_error || !m_started || m_closed) {
        return;
    }
    int ret = av_write_frame(m_format.get(), nullptr);
    if (ret >= 0) {
        avio_flush(m_format->pb);
        ret = m_format->pb->error;
    }
    // Frames are not evenly spaced (a still screen writes none), so each
    // fragment must start at its first frame's own time rather than where the
    // previous fragment's samples added up to.
    if (ret >= 0) {
        av_opt_set(m_format->priv_data, "movflags", "+frag_discont", 0);
        m_wholeSize = avio_tell(m_format->pb);
    }
    if (ret < 0) {
        failLocked(mediaError(
            QCoreApplication::translate("MovieMuxer", "Could not write to the recording file"),
            ret));
    }
}

void MovieMuxer::runFragmentClock() {
    std::unique_lock clockLock(m_clockMutex);
    while (!m_clockStopping) {
        m_clockWake.wait_for(clockLock, kFragmentInterval);
        if (m_clockStopping) {
            break;
        }
        int fd = -1;
        {
            std::lock_guard lock(m_mutex);
            cutFragmentLocked();
            fd = m_fd;
        }
        // Syncing outside the lock keeps encoders from waiting on the disk.
        // Some file systems only find out there is no room when the data
        // goes to the disk.
        if (fd >= 0 && m_unsynced.exchange(0) > 0 && ::fdatasync(fd) != 0) {
            const int reason = errno;
            std::lock_guard lock(m_mutex);
            failLocked(mediaError(
                QCoreApplication::translate("MovieMuxer", "Could not write to the recording file"),
                AVERROR(reason)));
        }
    }
}

void MovieMuxer::stopClock() {
    {
        std::lock_guard lock(m_clockMutex);
        m_clockStopping = true;
    }
    m_clockWake.notify_all();
    joinOrHandToMain(m_clock);
}

void MovieMuxer::setMuxerOption(const char* key, const char* value) {
    std::lock_guard lock(m_mutex);
    if (m_format && m_format->priv_data) {
        av_opt_set(m_format->priv_data, key, value, 0);
    }
}

void MovieMuxer::finish() {
    stopClock();
    std::lock_guard lock(m_mutex);
    if (m_error) {
        throw *m_error;
    }
    if (!m_closed) {
        int ret = av_write_trailer(m_format.get());
        if (ret >= 0) {
            avio_flush(m_format->pb);
            ret = m_format->pb->error;
        }
        if (ret >= 0 && ::fdatasync(m_fd) != 0) {
            ret = AVERROR(errno);
        }
        if (ret < 0) {
            failLocked(mediaError(
                QCoreApplication::translate("MovieMuxer", "Could not complete the recording file"),
                ret));
            closeFile();
            throw *m_error;
        }
        closeFile();
    }
}

void MovieMuxer::abandon() {
    stopClock();
    std::lock_guard lock(m_mutex);
    if (!m_closed && m_started && !m_error && !m_indexFirst) {
        // What was written stays a playable fragmented file.
        if (av_write_trailer(m_format.get()) >= 0) {
            avio_flush(m_format->pb);
        }
    }
    closeFile();
}

void MovieMuxer::closeFile() {
    m_closed = true;
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

void MovieMuxer::failLocked(const Error& error) {
    if (!m_error) {
        m_error = error;
        // A fragment that did not fit ends the file where the last whole one
        // ended, so what was recorded plays to its end without a torn
        // fragment. Nothing more is written after this.
        if (m_fd >= 0 && m_wholeSize > 0 && ::ftruncate(m_fd, m_wholeSize) != 0) {
            // Left as it is, the torn fragment is where players stop.
        }
    }
    m_failed = true;
}

std::optional<Error> MovieMuxer::error() const {
    std::lock_guard lock(m_mutex);
    return m_error;
}

int64_t MovieMuxer::packetCount(int stream) const {
    std::lock_guard lock(m_mutex);
    return m_tracks[static_cast<size_t>(stream)].packets;
}

double MovieMuxer::writtenSeconds(int stream) const {
    std::lock_guard lock(m_mutex);
    const Track& track = m_tracks[static_cast<size_t>(stream)];
    if (track.lastDts == INT64_MIN) {
        return 0.0;
    }
    return static_cast<double>(track.lastDts) * av_q2d(m_format->streams[stream]->time_base);
}

int MovieMuxer::writeToFile(void* opaque, uint8_t* buffer, int size) {
    auto* self = static_cast<MovieMuxer*>(opaque);
    if (self->m_fd < 0) {
        return AVERROR(EBADF);
    }
    int done = 0;
    while (done < size) {
        ssize_t n = ::write(self->m_fd, buffer + done, static_cast<size_t>(size - done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return AVERROR(errno);
        }
        done += static_cast<int>(n);
    }
    return size;
}

int64_t MovieMuxer::seekInFile(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<MovieMuxer*>(opaque);
    if (self->m_fd < 0) {
        return AVERROR(EBADF);
    }
    if (whence == AVSEEK_SIZE) {
        off_t here = ::lseek(self->m_fd, 0, SEEK_CUR);
        off_t end = ::lseek(self->m_fd, 0, SEEK_END);
        ::lseek(self->m_fd, here, SEEK_SET);
        return end;
    }
    off_t at = ::lseek(self->m_fd, offset, whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : at;
}

} // namespace quillet::ffmpeg
