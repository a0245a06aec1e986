#include "AudioTrackEncoder.h"

#include "FFmpegError.h"
#include "MovieMuxer.h"

#include <QCoreApplication>
#include <algorithm>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace quillet::ffmpeg {

AudioTrackEncoder::AudioTrackEncoder(const AudioSettings& settings)
    : m_channels(settings.channels) {
    const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!aac || settings.sampleRate <= 0 || settings.channels <= 0 || settings.bitRate <= 0) {
        throw mediaError(QCoreApplication::translate("AudioTrackEncoder",
                                                     "The sound encoder is not available."));
    }
    m_codec.reset(avcodec_alloc_context3(aac));
    if (!m_codec) {
        throw mediaError(
            QCoreApplication::translate("AudioTrackEncoder", "Could not open the sound encoder"),
            AVERROR(ENOMEM));
    }
    m_codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    m_codec->sample_rate = settings.sampleRate;
    av_channel_layout_default(&m_codec->ch_layout, settings.channels);
    m_codec->bit_rate = settings.bitRate;
    m_codec->time_base = AVRational{1, settings.sampleRate};
    m_codec->profile = FF_PROFILE_AAC_LOW;
    m_codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int ret = avcodec_open2(m_codec.get(), aac, nullptr);
    if (ret < 0) {
        throw mediaError(
            QCoreApplication::translate("AudioTrackEncoder", "Could not open the sound encoder"),
            ret);
    }
    m_fifo.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, settings.channels,
                                     std::max(4096, m_codec->frame_size * 4)));
    m_frame = makeFrame();
    m_packet = makePacket();
    if (!m_fifo || !m_frame || !m_packet) {
        throw mediaError(
            QCoreApplication::translate("AudioTrackEncoder", "Could not open the sound encoder"),
            AVERROR(ENOMEM));
    }
}

// Keeps a plain pointer, so the muxer must outlive the encoding. Packets made before this call are
// discarded.
void AudioTrackEncoder::attach(MovieMuxer& muxer, int stream) {
    m_muxer = &muxer;
    m_stream = stream;
}

void AudioTrackEncoder::write(const float* const* planes, int frames) {
    if (!m_ok || m_flushed || frames <= 0) {
        return;
    }
    auto* data = const_cast<void**>(reinterpret_cast<const void* const*>(planes));
    if (av_audio_fifo_write(m_fifo.get(), data, frames) < frames) {
        m_ok = false;
        return;
    }
    encodeFrames(false);
}

void AudioTrackEncoder::writeSilence(int64_t frames) {
    if (frames <= 0) {
        return;
    }
    // 10000 frames go out as 4096, 4096 and 1808, with every plane pointing at the same zeros.
    constexpr int kBlock = 4096;
    std::vector<float> zeros(kBlock, 0.0f);
    std::vector<const float*> planes(static_cast<size_t>(m_channels), zeros.data());
    while (frames > 0 && m_ok) {
        int n = static_cast<int>(std::min<int64_t>(frames, kBlock));
        write(planes.data(), n);
        frames -= n;
    }
}

namespace {

bool silent(const AVFrame& frame, int channels) {
    for (int c = 0; c < channels; ++c) {
        const auto* samples = reinterpret_cast<const float*>(frame.data[c]);
        for (int i = 0; i < frame.nb_samples; ++i) {
            if (samples[i] != 0.0f) {
                return false;
            }
        }
    }
    return true;
}

// Silence the encoder has had this many frames of comes out the same, packet
// for packet: long enough for its overlap and look-ahead to hold nothing else.
constexpr int kSilenceSettles = 4;

} // namespace

void AudioTrackEncoder::encodeFrames(bool all) {
    const int frameSize = m_codec->frame_size;
    while (m_ok) {
        int available = av_audio_fifo_size(m_fifo.get());
        if (available <= 0 || (available < frameSize && !all)) {
            return;
        }
        int n = std::min(available, frameSize);
        av_frame_unref(m_frame.get());
        m_frame->nb_samples = n;
        m_frame->format = AV_SAMPLE_FMT_FLTP;
        m_frame->sample_rate = m_codec->sample_rate;
        if (av_channel_layout_copy(&m_frame->ch_layout, &m_codec->ch_layout) < 0 ||
            av_frame_get_buffer(m_frame.get(), 0) < 0 ||
            av_audio_fifo_read(m_fifo.get(), reinterpret_cast<void**>(m_frame->data), n) < n) {
            m_ok = false;
            return;
        }
        const bool quiet = n == frameSize && silent(*m_frame, m_channels);
        if (quiet && m_silence && m_quietFrames >= kSilenceSettles) {
            // The encoder would give the same packet again: a silent input
            // (a microphone switched off, a quiet desktop) costs nothing.
            writePacket(*m_silence, frameSize);
            continue;
        }
        m_quietFrames = quiet ? m_quietFrames + 1 : 0;
        m_frame->pts = m_nextPts;
        m_nextPts += n;
        send(m_frame.get());
    }
}

void AudioTrackEncoder::send(AVFrame* frame) {
    if (avcodec_send_frame(m_codec.get(), frame) < 0) {
        m_ok = false;
        return;
    }
    for (;;) {
        int ret = avcodec_receive_packet(m_codec.get(), m_packet.get());
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) {
            return;
        }
        if (ret < 0) {
            m_ok = false;
            return;
        }
        // The packet of silence, once two in a row are alike.
        if (m_quietFrames >= kSilenceSettles && m_previous && !m_silence &&
            m_previous->size == m_packet->size &&
            std::equal(m_packet->data, m_packet->data + m_packet->size, m_previous->data)) {
            m_silence.reset(av_packet_clone(m_packet.get()));
        } else if (m_quietFrames < kSilenceSettles) {
            m_silence.reset();
        }
        m_previous.reset(av_packet_clone(m_packet.get()));
        writePacket(*m_packet, m_packet->duration);
        av_packet_unref(m_packet.get());
    }
}

void AudioTrackEncoder::writePacket(const AVPacket& packet, int64_t duration) {
    // Packets follow each other without gaps, the encoder's priming frames
    // counted in so that the first starts at 0; packets of silence stand in
    // for ones the encoder was spared.
    PacketPtr copy(av_packet_clone(&packet));
    if (!copy) {
        m_ok = false;
        return;
    }
    copy->pts = m_nextPacketPts;
    copy->dts = m_nextPacketPts;
    copy->duration = duration;
    m_nextPacketPts += duration;
    if (m_muxer && !m_muxer->write(m_stream, copy.get(), m_codec->time_base)) {
        m_ok = false;
    }
}

void AudioTrackEncoder::flush() {
    if (m_flushed) {
        return;
    }
    // The short last frame has to go in before the null frame, because the encoder accepts no more
    // sound once it is draining.
    encodeFrames(true);
    if (m_ok) {
        send(nullptr);
    }
    m_flushed = true;
}

} // namespace quillet::ffmpeg
