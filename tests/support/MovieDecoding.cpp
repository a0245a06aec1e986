/*
 * Opens a movie with libavformat, finds its main video stream and decodes a chosen stream with
 * libavcodec, handing the frames to a callback. The handle from openMovie goes to decodeStream
 * along with a stream index, such as the one from videoStreamOf. Decoding reads the handle forward
 * to its end, so another pass needs a seek or a fresh openMovie.
 */
#include "MovieDecoding.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <QFile>
#include <stdexcept>

namespace quillet::test {

namespace {

std::runtime_error failure(const char* what, const AVFormatContext& movie) {
    return std::runtime_error(std::string(what) + " " + (movie.url ? movie.url : "a movie"));
}

} // namespace

ffmpeg::InputFormatPtr openMovie(const QString& path) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, nullptr) < 0) {
        throw std::runtime_error("cannot open " + path.toStdString());
    }
    // Owned only from here: a failed avformat_open_input has already freed its context.
    ffmpeg::InputFormatPtr movie(raw);
    if (avformat_find_stream_info(movie.get(), nullptr) < 0) {
        throw std::runtime_error("no stream details in " + path.toStdString());
    }
    return movie;
}

int videoStreamOf(AVFormatContext& movie, const QString& path) {
    const int index = av_find_best_stream(&movie, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) {
        throw std::runtime_error("no video in " + path.toStdString());
    }
    return index;
}

void decodeStream(AVFormatContext& movie, int index,
                  const std::function<void(const AVFrame&)>& take, DecodeOptions options) {
    const AVStream* stream = movie.streams[index];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    ffmpeg::CodecContextPtr decoder(avcodec_alloc_context3(codec));
    // A null codec is allowed in avcodec_alloc_context3, so both pointers can be checked here
    // together.
    if (!codec || !decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0) {
        throw failure("no decoder for", movie);
    }
    decoder->pkt_timebase = stream->time_base;
    decoder->thread_count = options.threads;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0) {
        throw failure("cannot decode", movie);
    }
    ffmpeg::PacketPtr packet = ffmpeg::makePacket();
    ffmpeg::FramePtr frame = ffmpeg::makeFrame();
    auto drain = [&] {
        // One packet may yield no frame or several. A negative result, including the request for
        // more input, ends the loop. The frame is released after each call, so take must copy or
        // reference what it keeps.
        while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
            take(*frame);
            av_frame_unref(frame.get());
        }
    };
    while (av_read_frame(&movie, packet.get()) >= 0) {
        if (packet->stream_index == index) {
            const int sent = avcodec_send_packet(decoder.get(), packet.get());
            av_packet_unref(packet.get());
            if (sent < 0 && options.strict) {
                throw failure("a broken packet in", movie);
            }
            drain();
        } else {
            av_packet_unref(packet.get());
        }
    }
    // A null packet marks the end of the stream and makes the decoder give out the frames it still
    // held back.
    avcodec_send_packet(decoder.get(), nullptr);
    drain();
}

} // namespace quillet::test
