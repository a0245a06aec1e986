#include "FrameNumbers.h"

#include "ScreenContent.h"
#include "platform/ffmpeg/FFmpegHandles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <QFile>
#include <algorithm>
#include <cmath>

namespace quillet::bench {

using ffmpeg::CodecContextPtr;
using ffmpeg::FramePtr;
using ffmpeg::InputFormatPtr;
using ffmpeg::PacketPtr;
using ffmpeg::SwsPtr;

std::vector<int64_t> movieFrameNumbers(const QString& path, int width) {
    std::vector<int64_t> numbers;
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, nullptr) < 0) {
        return numbers;
    }
    InputFormatPtr in(raw);
    avformat_find_stream_info(in.get(), nullptr);
    const int index = av_find_best_stream(in.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) {
        return numbers;
    }
    const AVCodecParameters* par = in->streams[index]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    CodecContextPtr dec(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(dec.get(), par);
    dec->thread_count = 0;
    if (avcodec_open2(dec.get(), codec, nullptr) < 0) {
        return numbers;
    }
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    SwsPtr sws;
    // Only the strip of blocks at the top is converted.
    constexpr int kStripRows = 32;
    std::vector<uint8_t> strip(static_cast<size_t>(width) * 4 * kStripRows);
    auto take = [&] {
        while (avcodec_receive_frame(dec.get(), frame.get()) >= 0) {
            if (!sws) {
                sws.reset(sws_getContext(
                    frame->width, kStripRows, static_cast<AVPixelFormat>(frame->format), width,
                    kStripRows, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr));
            }
            uint8_t* planes[1] = {strip.data()};
            int strides[1] = {width * 4};
            sws_scale(sws.get(), frame->data, frame->linesize, 0, kStripRows, planes, strides);
            numbers.push_back(ScreenContent::frameNumberOf(strip.data(), width * 4, width));
            av_frame_unref(frame.get());
        }
    };
    while (av_read_frame(in.get(), packet.get()) >= 0) {
        if (packet->stream_index == index) {
            avcodec_send_packet(dec.get(), packet.get());
            take();
        }
        av_packet_unref(packet.get());
    }
    avcodec_send_packet(dec.get(), nullptr);
    take();
    return numbers;
}

SlotCount countSlots(const std::vector<int64_t>& numbers, double paintRate, double fps) {
    SlotCount count;
    count.frames = static_cast<int64_t>(numbers.size());
    int64_t first = -1;
    int64_t last = -1;
    int64_t distinct = 0;
    for (size_t i = 0; i < numbers.size(); ++i) {
        const int64_t n = numbers[i];
        if (n < 0) {
            continue;
        }
        if (first < 0) {
            first = n;
        }
        if (last >= 0 && n == last) {
            ++count.repeats;
        } else {
            ++distinct;
        }
        last = std::max(last, n);
    }
    if (first >= 0) {
        count.expected = std::llround(static_cast<double>(last - first) * fps / paintRate) + 1;
        count.lost = std::max<int64_t>(0, count.expected - distinct);
    }
    return count;
}

} // namespace quillet::bench
