#include "MovieSoundDecoder.h"

#include "FFmpegError.h"

#include <QCoreApplication>
#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace quillet::ffmpeg {

MovieSoundDecoder::MovieSoundDecoder(const QString& path)
    : m_input(path)
    , m_packet(makePacket())
    , m_frame(makeFrame()) {
    for (unsigned i = 0; i < m_input->nb_streams; ++i) {
        if (m_input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            m_stream = int(i);
            break;
        }
    }
    if (m_stream < 0) {
        throw mediaError(
            QCoreApplication::translate("MovieSoundDecoder", "The movie has no sound"));
    }
    const AVCodecParameters* parameters = m_input->streams[m_stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec) {
        throw mediaError(QCoreApplication::translate("MovieSoundDecoder",
                                                     "The movie's sound cannot be decoded"));
    }
    m_decoder.reset(avcodec_alloc_context3(codec));
    if (!m_decoder) {
        throw mediaError(
            QCoreApplication::translate("MovieSoundDecoder", "Could not read the movie's sound"),
            AVERROR(ENOMEM));
    }
    if (const int r = avcodec_parameters_to_context(m_decoder.get(), parameters); r < 0) {
        throw mediaError(
            QCoreApplication::translate("MovieSoundDecoder", "Could not read the movie's sound"),
            r);
    }
    m_decoder->pkt_timebase = m_input->streams[m_stream]->time_base;
    if (const int r = avcodec_open2(m_decoder.get(), codec, nullptr); r < 0) {
        throw mediaError(
            QCoreApplication::translate("MovieSoundDecoder", "Could not read the movie's sound"),
            r);
    }
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    SwrContext* resampler = nullptr;
    if (const int r = swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_S16, sampleRate,
                                          &m_decoder->ch_layout, m_decoder->sample_fmt,
                                          m_decoder->sample_rate, 0, nullptr);
        r < 0) {
        throw mediaError(
            QCoreApplication::translate("MovieSoundDecoder", "Could not read the movie's sound"),
            r);
    }
    m_resampler.reset(resampler);
    if (const int r = swr_init(m_resampler.get()); r < 0) {
        throw mediaError(
            QCoreApplication::translate("MovieSoundDecoder", "Could not read the movie's sound"),
            r);
    }
}

void MovieSoundDecoder::seek(MediaTime time) {
    const AVStream* st = m_input->streams[m_stream];
    const int64_t target =
        av_rescale_q(time.value(), AVRational{1, int(time.timescale())}, st->time_base);
    if (const int r = av_seek_frame(m_input.get(), m_stream, target, AVSEEK_FLAG_BACKWARD); r < 0) {
        throw mediaError(
            QCoreApplication::translate("MovieSoundDecoder", "Could not read the movie's sound"),
            r);
    }
    avcodec_flush_buffers(m_decoder.get());
    swr_close(m_resampler.get());
    swr_init(m_resampler.get());
    m_drained = false;
    // Dropped by the sample, from the first decoded frame's own time.
    m_skipBefore = av_rescale_q(target, st->time_base, AVRational{1, sampleRate});
}

bool MovieSoundDecoder::next(std::vector<int16_t>& out) {
    for (;;) {
        const int received = avcodec_receive_frame(m_decoder.get(), m_frame.get());
        if (received == 0) {
            const int64_t at = m_frame->best_effort_timestamp == AV_NOPTS_VALUE
                                   ? m_skipBefore
                                   : av_rescale_q(m_frame->best_effort_timestamp,
                                                  m_input->streams[m_stream]->time_base,
                                                  AVRational{1, sampleRate});
            const int room = swr_get_out_samples(m_resampler.get(), m_frame->nb_samples);
            std::vector<int16_t> converted(size_t(std::max(room, 0)) * channels);
            auto* target = reinterpret_cast<uint8_t*>(converted.data());
            const int made = swr_convert(m_resampler.get(), &target, room,
                                         const_cast<const uint8_t**>(m_frame->extended_data),
                                         m_frame->nb_samples);
            av_frame_unref(m_frame.get());
            if (made < 0) {
                throw mediaError(QCoreApplication::translate("MovieSoundDecoder",
                                                             "Could not read the movie's sound"),
                                 made);
            }
            const int64_t skip = std::clamp<int64_t>(m_skipBefore - at, 0, made);
            m_skipBefore = 0;
            out.insert(out.end(), converted.begin() + skip * channels,
                       converted.begin() + int64_t(made) * channels);
            return true;
        }
        if (received == AVERROR_EOF) {
            return false;
        }
        if (received != AVERROR(EAGAIN)) {
            throw mediaError(QCoreApplication::translate("MovieSoundDecoder",
                                                         "Could not read the movie's sound"),
                             received);
        }
        if (m_drained) {
            return false;
        }
        const int read = av_read_frame(m_input.get(), m_packet.get());
        if (read == AVERROR_EOF) {
            m_drained = true;
            avcodec_send_packet(m_decoder.get(), nullptr);
            continue;
        }
        if (read < 0) {
            throw mediaError(QCoreApplication::translate("MovieSoundDecoder",
                                                         "Could not read the movie's sound"),
                             read);
        }
        if (m_packet->stream_index == m_stream) {
            const int sent = avcodec_send_packet(m_decoder.get(), m_packet.get());
            av_packet_unref(m_packet.get());
            if (sent < 0 && sent != AVERROR(EAGAIN)) {
                throw mediaError(QCoreApplication::translate("MovieSoundDecoder",
                                                             "Could not read the movie's sound"),
                                 sent);
            }
        } else {
            av_packet_unref(m_packet.get());
        }
    }
}

} // namespace quillet::ffmpeg
