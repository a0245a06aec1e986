#include "VideoDecoder.h"

#include "FFmpegError.h"
#include "H264Encoder.h"

#include <QCoreApplication>
#include <algorithm>

namespace quillet::ffmpeg {

VideoDecoder::VideoDecoder(const QString& path, int threads)
    : m_input(path) {
    int ret = avformat_find_stream_info(m_input.get(), nullptr);
    if (ret < 0) {
        throw mediaError(QCoreApplication::translate("VideoDecoder", "Could not read the movie"),
                         ret);
    }
    const AVCodec* codec = nullptr;
    m_stream = av_find_best_stream(m_input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (m_stream < 0 || !codec) {
        throw mediaError(QCoreApplication::translate("VideoDecoder", "The movie has no picture."));
    }
    for (unsigned i = 0; i < m_input->nb_streams; ++i) {
        m_input->streams[i]->discard = int(i) == m_stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
    const AVStream* st = m_input->streams[m_stream];
    m_decoder.reset(avcodec_alloc_context3(codec));
    m_packet = makePacket();
    if (!m_decoder || !m_packet) {
        throw mediaError(QCoreApplication::translate("VideoDecoder", "Could not read the movie"),
                         AVERROR(ENOMEM));
    }
    ret = avcodec_parameters_to_context(m_decoder.get(), st->codecpar);
    if (ret < 0) {
        throw mediaError(QCoreApplication::translate("VideoDecoder", "Could not read the movie"),
                         ret);
    }
    m_decoder->pkt_timebase = st->time_base;
    m_decoder->thread_count = threads > 0 ? threads : std::min(usableCores(), 16);
    m_decoder->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    ret = avcodec_open2(m_decoder.get(), codec, nullptr);
    if (ret < 0) {
        throw mediaError(QCoreApplication::translate("VideoDecoder", "Could not decode the movie"),
                         ret);
    }
    const int entries = avformat_index_get_entries_count(st);
    m_pictures.reserve(size_t(std::max(entries, 0)));
    for (int i = 0; i < entries; ++i) {
        const AVIndexEntry* e = avformat_index_get_entry(const_cast<AVStream*>(st), i);
        if (e && !(e->flags & AVINDEX_DISCARD_FRAME)) {
            m_pictures.push_back({e->timestamp, e->size, (e->flags & AVINDEX_KEYFRAME) != 0});
        }
    }
    std::stable_sort(
        m_pictures.begin(), m_pictures.end(),
        [](const IndexedPicture& a, const IndexedPicture& b) { return a.time < b.time; });
    if (m_pictures.empty()) {
        throw mediaError(QCoreApplication::translate("VideoDecoder", "The movie has no picture."));
    }
}

bool VideoDecoder::reorders() const {
    return stream()->codecpar->video_delay > 0;
}

void VideoDecoder::seek(int64_t time) {
    const int ret = av_seek_frame(m_input.get(), m_stream, time, AVSEEK_FLAG_BACKWARD);
    if (ret < 0) {
        throw mediaError(QCoreApplication::translate("VideoDecoder", "Could not read the movie"),
                         ret);
    }
    avcodec_flush_buffers(m_decoder.get());
    m_drained = false;
}

bool VideoDecoder::next(AVFrame* picture) {
    for (;;) {
        int ret = avcodec_receive_frame(m_decoder.get(), picture);
        if (ret >= 0) {
            return true;
        }
        if (ret == AVERROR_EOF) {
            return false;
        }
        if (ret != AVERROR(EAGAIN)) {
            throw mediaError(
                QCoreApplication::translate("VideoDecoder", "Could not decode the movie"), ret);
        }
        if (m_drained) {
            return false;
        }
        ret = av_read_frame(m_input.get(), m_packet.get());
        if (ret == AVERROR_EOF) {
            m_drained = true;
            avcodec_send_packet(m_decoder.get(), nullptr);
            continue;
        }
        if (ret < 0) {
            throw mediaError(
                QCoreApplication::translate("VideoDecoder", "Could not read the movie"), ret);
        }
        // Only the track opened: a demuxer may add streams as it reads.
        if (m_packet->stream_index == m_stream) {
            ret = avcodec_send_packet(m_decoder.get(), m_packet.get());
            if (ret < 0 && ret != AVERROR(EAGAIN) && ret != AVERROR_INVALIDDATA) {
                av_packet_unref(m_packet.get());
                throw mediaError(
                    QCoreApplication::translate("VideoDecoder", "Could not decode the movie"), ret);
            }
        }
        av_packet_unref(m_packet.get());
    }
}

} // namespace quillet::ffmpeg
