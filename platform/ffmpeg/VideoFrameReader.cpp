#include "VideoFrameReader.h"

#include "FFmpegError.h"
#include "FFmpegHandles.h"
#include "FrameToBgra.h"
#include "MovieInput.h"

#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <pthread.h>

namespace quillet::ffmpeg {

namespace {

// Decoded pictures kept ready, about this many bytes' worth.
constexpr size_t kAheadBytes = 40u << 20;
constexpr size_t kPassedFrames = 4;

Error readError(int ret) {
    return mediaError(QCoreApplication::translate("VideoFrameReader", "Could not read the movie"),
                      ret);
}

struct Source {
    MovieInput format;
    CodecContextPtr codec;
    AVRational timeBase{1, 1};
};

Source openSource(const QString& path, int track, QSize cover) {
    Source source{MovieInput(path)};
    int ret = avformat_find_stream_info(source.format.get(), nullptr);
    if (ret < 0) {
        throw readError(ret);
    }
    if (track < 0 || track >= static_cast<int>(source.format->nb_streams) ||
        source.format->streams[track]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) {
        throw mediaError(
            QCoreApplication::translate("VideoFrameReader", "The movie has no such video track."));
    }
    for (unsigned i = 0; i < source.format->nb_streams; ++i) {
        // The demuxer then skips the other tracks' data.
        source.format->streams[i]->discard =
            static_cast<int>(i) == track ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
    const AVStream* stream = source.format->streams[track];
    source.timeBase = stream->time_base;
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder) {
        throw mediaError(QCoreApplication::translate("VideoFrameReader",
                                                     "The movie's video cannot be decoded here."));
    }
    source.codec.reset(avcodec_alloc_context3(decoder));
    if (!source.codec) {
        throw readError(AVERROR(ENOMEM));
    }
    ret = avcodec_parameters_to_context(source.codec.get(), stream->codecpar);
    if (ret < 0) {
        throw readError(ret);
    }
    source.codec->pkt_timebase = stream->time_base;
    // Decoders that can (MJPEG) decode at a half or a quarter of the size
    // when that still covers what is needed, which is far cheaper.
    if (cover.isValid() && !cover.isEmpty()) {
        int level = 0;
        while (level < decoder->max_lowres &&
               (stream->codecpar->width >> (level + 1)) >= cover.width() &&
               (stream->codecpar->height >> (level + 1)) >= cover.height()) {
            ++level;
        }
        source.codec->lowres = level;
    }
    // As many threads as the process may use cores, plus one.
    source.codec->thread_count = 0;
    source.codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    ret = avcodec_open2(source.codec.get(), decoder, nullptr);
    if (ret < 0) {
        throw readError(ret);
    }
    return source;
}

} // namespace

VideoFrameReader::VideoFrameReader(const QString& path, int track, QSize cover)
    : m_path(path)
    , m_track(track)
    , m_cover(cover) {
    // A file that cannot be read fails the first frameAt().
    start();
}

VideoFrameReader::~VideoFrameReader() {
    stop();
}

// Resets the shared state without the lock, which works only while no decoding thread runs: in the
// constructor, or after stop() has joined it. Assigning over a joinable thread would end the
// process.
void VideoFrameReader::start() {
    m_decoded.clear();
    m_ended = false;
    m_stopping = false;
    m_error.reset();
    m_thread = std::thread([this] { decode(); });
    pthread_setname_np(m_thread.native_handle(), "quillet.decode");
}

// Wakes the decoder if it waits for room in the queue; a read or decode under way finishes first,
// and join() waits for that. Pictures left in m_decoded stay until start() clears them.
void VideoFrameReader::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void VideoFrameReader::decode() {
    auto fail = [this](const Error& error) {
        std::lock_guard lock(m_mutex);
        m_error = error;
        m_ended = true;
    };
    try {
        Source source = openSource(m_path, m_track, m_cover);
        FrameToBgra converter;
        PacketPtr packet = makePacket();
        FramePtr frame = makeFrame();
        if (!packet || !frame) {
            throw readError(AVERROR(ENOMEM));
        }
        size_t capacity = 0;
        MediaTime last = MediaTime::invalid();
        // False once the reader is being stopped.
        auto take = [&]() -> bool {
            for (;;) {
                int ret = avcodec_receive_frame(source.codec.get(), frame.get());
                if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) {
                    return true;
                }
                if (ret < 0) {
                    throw readError(ret);
                }
                int64_t pts = frame->best_effort_timestamp;
                if (pts == AV_NOPTS_VALUE) {
                    pts = frame->pts;
                }
                MediaTime time = pts == AV_NOPTS_VALUE
                                     ? MediaTime::invalid()
                                     : MediaTime(pts * source.timeBase.num, source.timeBase.den);
                if (!time.isValid()) {
                    // Untimed pictures follow the one before.
                    time = last.isValid() ? last + MediaTime(1, source.timeBase.den)
                                          : MediaTime::zero();
                }
                last = time;
                std::shared_ptr<const PixelBuffer> pixels = converter.convert(*frame, m_cover);
                av_frame_unref(frame.get());
                if (capacity == 0) {
                    const size_t bytes = size_t(pixels->stride()) * size_t(pixels->height());
                    capacity = std::clamp<size_t>(kAheadBytes / std::max<size_t>(bytes, 1), 2, 8);
                }
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_stopping || m_decoded.size() < capacity; });
                if (m_stopping) {
                    return false;
                }
                m_decoded.push_back({time, std::move(pixels)});
                lock.unlock();
                m_changed.notify_all();
            }
        };
        for (;;) {
            {
                std::lock_guard lock(m_mutex);
                if (m_stopping) {
                    return;
                }
            }
            int ret = av_read_frame(source.format.get(), packet.get());
            if (ret == AVERROR_EOF) {
                avcodec_send_packet(source.codec.get(), nullptr);
                take();
                break;
            }
            if (ret < 0) {
                throw readError(ret);
            }
            if (packet->stream_index != m_track) {
                av_packet_unref(packet.get());
                continue;
            }
            ret = avcodec_send_packet(source.codec.get(), packet.get());
            av_packet_unref(packet.get());
            // A damaged picture is passed over; the one before stays up.
            if (ret < 0 && ret != AVERROR_INVALIDDATA && ret != AVERROR(EAGAIN)) {
                throw readError(ret);
            }
            if (!take()) {
                return;
            }
        }
    } catch (const Error& error) {
        fail(error);
        m_changed.notify_all();
        return;
    } catch (const std::exception& e) {
        fail(mediaError(QString::fromLocal8Bit(e.what())));
        m_changed.notify_all();
        return;
    } catch (...) {
        fail(Error::from(std::current_exception()));
        m_changed.notify_all();
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_ended = true;
    }
    m_changed.notify_all();
}

bool VideoFrameReader::next(Frame& out) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return !m_decoded.empty() || m_ended; });
    // Pictures decoded before a failure are still delivered; the error is thrown once the queue is
    // empty, and again on later calls, as m_error stays set until start().
    if (m_decoded.empty()) {
        if (m_error) {
            throw *m_error;
        }
        return false;
    }
    out = std::move(m_decoded.front());
    m_decoded.pop_front();
    lock.unlock();
    m_changed.notify_all();
    return true;
}

// Moves forward until the next picture would start after `time`. With pictures at 0, 40 and 80 ms,
// 50 ms returns the one at 40; 20 ms then finds the one at 0 in m_passed, and m_current stays at
// 40.
std::shared_ptr<const PixelBuffer> VideoFrameReader::frameAt(MediaTime time) {
    if (!m_current) {
        Frame first;
        if (!next(first)) {
            return nullptr;
        }
        m_firstTime = first.time;
        m_current = std::move(first);
    }
    if (time < m_current->time) {
        for (auto it = m_passed.rbegin(); it != m_passed.rend(); ++it) {
            if (it->time <= time) {
                return it->pixels;
            }
        }
        const Frame& earliest = m_passed.empty() ? *m_current : m_passed.front();
        if (earliest.time == m_firstTime) {
            // Before the first picture, that picture shows.
            return earliest.pixels;
        }
        // The picture for `time` has left the window, so the track is read again. The recursion
        // goes one level deep at most: m_passed is then empty and m_current is the first picture,
        // so the branch above returns for an earlier time.
        stop();
        m_current.reset();
        m_upcoming.reset();
        m_passed.clear();
        start();
        return frameAt(time);
    }
    for (;;) {
        if (!m_upcoming) {
            Frame f;
            if (!next(f)) {
                break;
            }
            // Read one ahead, since only the next picture's start tells that the current one is
            // over; it is kept for later calls.
            m_upcoming = std::move(f);
        }
        if (!(m_upcoming->time <= time)) {
            break;
        }
        m_passed.push_back(std::move(*m_current));
        if (m_passed.size() > kPassedFrames) {
            m_passed.pop_front();
        }
        m_current = std::move(*m_upcoming);
        m_upcoming.reset();
    }
    return m_current->pixels;
}

} // namespace quillet::ffmpeg
