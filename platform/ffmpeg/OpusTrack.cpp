#include "OpusTrack.h"

#include "FFmpegError.h"

#include <QCoreApplication>
#include <algorithm>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace quillet::ffmpeg {

namespace {

constexpr int kRate = 48000;
constexpr AVRational kSampleBase{1, kRate};

Error failed(int ret) {
    return mediaError(QCoreApplication::translate("OpusTrack", "Could not encode the sound"), ret);
}

} // namespace

int OpusTrack::defaultTrack(AVFormatContext* format) {
    int first = -1;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* s = format->streams[i];
        if (s->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) {
            continue;
        }
        if (s->disposition & AV_DISPOSITION_DEFAULT) {
            return int(i);
        }
        if (first < 0) {
            first = int(i);
        }
    }
    return first;
}

OpusTrack::OpusTrack(const QString& path, int track, MediaTime start, MediaTime length, int bitRate)
    : m_input(path)
    , m_track(track) {
    int ret = avformat_find_stream_info(m_input.get(), nullptr);
    if (ret < 0) {
        throw mediaError(QCoreApplication::translate("OpusTrack", "Could not read the movie"), ret);
    }
    if (track < 0 || track >= int(m_input->nb_streams) ||
        m_input->streams[track]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) {
        throw mediaError(
            QCoreApplication::translate("OpusTrack", "The movie has no such sound track."));
    }
    for (unsigned i = 0; i < m_input->nb_streams; ++i) {
        m_input->streams[i]->discard = int(i) == track ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
    const AVStream* st = m_input->streams[track];
    m_sourceBase = st->time_base;
    m_startSample = av_rescale(start.value(), kRate, start.timescale());
    m_lengthSamples = av_rescale(length.value(), kRate, length.timescale());

    const AVCodec* decoder = avcodec_find_decoder(st->codecpar->codec_id);
    const AVCodec* opus = avcodec_find_encoder_by_name("libopus");
    if (!decoder || !opus) {
        throw mediaError(
            QCoreApplication::translate("OpusTrack", "The Opus encoder is not available."));
    }
    m_decoder.reset(avcodec_alloc_context3(decoder));
    m_encoder.reset(avcodec_alloc_context3(opus));
    m_decoded = makeFrame();
    m_frame = makeFrame();
    m_packet = makePacket();
    if (!m_decoder || !m_encoder || !m_decoded || !m_frame || !m_packet) {
        throw failed(AVERROR(ENOMEM));
    }
    ret = avcodec_parameters_to_context(m_decoder.get(), st->codecpar);
    if (ret >= 0) {
        m_decoder->pkt_timebase = st->time_base;
        ret = avcodec_open2(m_decoder.get(), decoder, nullptr);
    }
    if (ret < 0) {
        throw mediaError(QCoreApplication::translate("OpusTrack", "Could not decode the sound"),
                         ret);
    }
    m_encoder->sample_rate = kRate;
    m_encoder->sample_fmt = AV_SAMPLE_FMT_FLT;
    av_channel_layout_default(&m_encoder->ch_layout, 2);
    m_encoder->bit_rate = bitRate;
    m_encoder->time_base = kSampleBase;
    m_encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ret = avcodec_open2(m_encoder.get(), opus, nullptr);
    if (ret < 0) {
        throw failed(ret);
    }
    SwrContext* swr = nullptr;
    ret = swr_alloc_set_opts2(&swr, &m_encoder->ch_layout, AV_SAMPLE_FMT_FLT, kRate,
                              &m_decoder->ch_layout, m_decoder->sample_fmt, m_decoder->sample_rate,
                              0, nullptr);
    m_resampler.reset(swr);
    if (ret >= 0) {
        ret = swr_init(m_resampler.get());
    }
    if (ret < 0) {
        throw failed(ret);
    }
    m_fifo.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLT, 2, m_encoder->frame_size * 4));
    if (!m_fifo) {
        throw failed(AVERROR(ENOMEM));
    }
    // From the packet before the span on: AAC needs one to decode the next.
    const int64_t at =
        av_rescale_q(std::max<int64_t>(0, m_startSample - 2048), kSampleBase, m_sourceBase);
    av_seek_frame(m_input.get(), track, at, AVSEEK_FLAG_BACKWARD);
}

OpusTrack::~OpusTrack() = default;

void OpusTrack::addStream(MovieMuxer& muxer) {
    m_muxer = &muxer;
    m_stream = muxer.addStream(m_encoder.get(), kSampleBase, QString());
}

bool OpusTrack::decodeMore() {
    for (;;) {
        int ret = avcodec_receive_frame(m_decoder.get(), m_decoded.get());
        if (ret >= 0) {
            break;
        }
        if (ret == AVERROR_EOF || (ret == AVERROR(EAGAIN) && m_sourceEnded)) {
            return false;
        }
        if (ret != AVERROR(EAGAIN)) {
            throw mediaError(QCoreApplication::translate("OpusTrack", "Could not decode the sound"),
                             ret);
        }
        ret = av_read_frame(m_input.get(), m_packet.get());
        if (ret == AVERROR_EOF) {
            m_sourceEnded = true;
            avcodec_send_packet(m_decoder.get(), nullptr);
            continue;
        }
        if (ret < 0) {
            throw mediaError(QCoreApplication::translate("OpusTrack", "Could not read the movie"),
                             ret);
        }
        if (m_packet->stream_index == m_track) {
            ret = avcodec_send_packet(m_decoder.get(), m_packet.get());
            if (ret < 0 && ret != AVERROR_INVALIDDATA) {
                av_packet_unref(m_packet.get());
                throw mediaError(
                    QCoreApplication::translate("OpusTrack", "Could not decode the sound"), ret);
            }
        }
        av_packet_unref(m_packet.get());
    }
    if (!m_positioned && m_decoded->best_effort_timestamp != AV_NOPTS_VALUE) {
        m_position = av_rescale_q(m_decoded->best_effort_timestamp, m_sourceBase, kSampleBase);
        m_positioned = true;
        // Sound that starts after the span does: silence until it does.
        const int64_t silence = std::min(m_position - m_startSample, m_lengthSamples);
        if (silence > 0) {
            std::vector<float> zeros(size_t(silence) * 2);
            void* from[1] = {zeros.data()};
            if (av_audio_fifo_write(m_fifo.get(), from, int(silence)) < silence) {
                throw failed(AVERROR(ENOMEM));
            }
            m_taken += silence;
        }
    }
    const int room = swr_get_out_samples(m_resampler.get(), m_decoded->nb_samples);
    std::vector<float> out(size_t(std::max(room, 0)) * 2);
    uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(out.data())};
    const int got =
        swr_convert(m_resampler.get(), planes, room,
                    const_cast<const uint8_t**>(m_decoded->extended_data), m_decoded->nb_samples);
    av_frame_unref(m_decoded.get());
    if (got < 0) {
        throw failed(got);
    }
    // Only the samples of the kept span.
    int64_t skip = std::clamp<int64_t>(m_startSample - m_position, 0, got);
    const int64_t keep =
        std::clamp<int64_t>(got - skip, 0, std::max<int64_t>(0, m_lengthSamples - m_taken));
    if (keep > 0) {
        void* from[1] = {out.data() + skip * 2};
        if (av_audio_fifo_write(m_fifo.get(), from, int(keep)) < keep) {
            throw failed(AVERROR(ENOMEM));
        }
        m_taken += keep;
    }
    m_position += got;
    return true;
}

void OpusTrack::encodeFrames(bool flush) {
    const int size = m_encoder->frame_size;
    while (av_audio_fifo_size(m_fifo.get()) >= size ||
           (flush && av_audio_fifo_size(m_fifo.get()) > 0)) {
        const int n = std::min(size, av_audio_fifo_size(m_fifo.get()));
        av_frame_unref(m_frame.get());
        m_frame->nb_samples = n;
        m_frame->format = AV_SAMPLE_FMT_FLT;
        m_frame->sample_rate = kRate;
        av_channel_layout_copy(&m_frame->ch_layout, &m_encoder->ch_layout);
        int ret = av_frame_get_buffer(m_frame.get(), 0);
        if (ret < 0) {
            throw failed(ret);
        }
        av_audio_fifo_read(m_fifo.get(), reinterpret_cast<void**>(m_frame->data), n);
        m_frame->pts = m_encoded;
        m_encoded += n;
        ret = avcodec_send_frame(m_encoder.get(), m_frame.get());
        if (ret < 0) {
            throw failed(ret);
        }
        writePackets();
    }
}

void OpusTrack::writePackets() {
    for (;;) {
        const int ret = avcodec_receive_packet(m_encoder.get(), m_packet.get());
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) {
            return;
        }
        if (ret < 0) {
            throw failed(ret);
        }
        // The encoder dates its packets from the start of its own delay; the
        // file states that delay (CodecDelay), which readers take off again.
        const int64_t delay = m_encoder->initial_padding;
        if (m_packet->pts != AV_NOPTS_VALUE) {
            m_packet->pts += delay;
        }
        if (m_packet->dts != AV_NOPTS_VALUE) {
            m_packet->dts += delay;
        }
        if (!m_muxer->write(m_stream, m_packet.get(), kSampleBase)) {
            throw m_muxer->error().value_or(failed(AVERROR(EIO)));
        }
        av_packet_unref(m_packet.get());
    }
}

void OpusTrack::writeUntil(double until) {
    const int64_t wanted = std::min<int64_t>(m_lengthSamples, int64_t(until * kRate));
    while (m_taken < wanted && decodeMore()) {
    }
    encodeFrames(false);
}

void OpusTrack::finish() {
    if (m_flushed) {
        return;
    }
    while (m_taken < m_lengthSamples && decodeMore()) {
    }
    encodeFrames(true);
    avcodec_send_frame(m_encoder.get(), nullptr);
    writePackets();
    m_flushed = true;
}

} // namespace quillet::ffmpeg
