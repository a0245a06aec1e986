#include "ClipReader.h"

#include "platform/ffmpeg/FFmpegHandles.h"
#include "platform/v4l2/SyntheticCamera.h"

#include <QFile>
#include <stdexcept>

namespace quillet::test {

Clip readClip(const QString& path) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, nullptr) < 0) {
        throw std::runtime_error("cannot open " + path.toStdString());
    }
    ffmpeg::InputFormatPtr in(raw);
    if (avformat_find_stream_info(in.get(), nullptr) < 0) {
        throw std::runtime_error("no stream info in " + path.toStdString());
    }
    const int index = av_find_best_stream(in.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) {
        throw std::runtime_error("no video in " + path.toStdString());
    }
    const AVStream* stream = in->streams[index];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    ffmpeg::CodecContextPtr decoder(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(decoder.get(), stream->codecpar);
    decoder->pkt_timebase = stream->time_base;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0) {
        throw std::runtime_error("cannot decode " + path.toStdString());
    }
    Clip clip;
    clip.container = in->iformat->name;
    clip.codec = avcodec_get_name(stream->codecpar->codec_id);
    clip.width = stream->codecpar->width;
    clip.height = stream->codecpar->height;
    clip.duration = in->duration > 0 ? double(in->duration) / AV_TIME_BASE : 0;

    ffmpeg::PacketPtr packet = ffmpeg::makePacket();
    ffmpeg::FramePtr frame = ffmpeg::makeFrame();
    auto take = [&] {
        while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
            ClipFrame f;
            f.time = double(frame->best_effort_timestamp) * av_q2d(stream->time_base);
            const QSize size(frame->width, frame->height);
            f.counter = v4l2::readSyntheticCounter(size, [&](int x, int y) {
                // Luma of YUV pictures, or the first byte of packed ones.
                return int(frame->data[0][y * frame->linesize[0] +
                                          x * (frame->format == AV_PIX_FMT_YUYV422 ? 2 : 1)]);
            });
            clip.frames.push_back(f);
            av_frame_unref(frame.get());
        }
    };
    while (av_read_frame(in.get(), packet.get()) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(decoder.get(), packet.get()) < 0) {
            throw std::runtime_error("a broken picture in " + path.toStdString());
        }
        av_packet_unref(packet.get());
        take();
    }
    avcodec_send_packet(decoder.get(), nullptr);
    take();
    return clip;
}

} // namespace quillet::test
