#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <memory>

namespace quillet::ffmpeg {

// Owning handles for the FFmpeg objects we create; each frees with its own
// library call.
struct CodecContextFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwrFree {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
struct SwsFree {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct AudioFifoFree {
    void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};
// A demuxing context from avformat_open_input.
struct InputFormatClose {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
// A muxing context; its AVIOContext is owned separately.
struct OutputFormatFree {
    void operator()(AVFormatContext* c) const { avformat_free_context(c); }
};
// An AVIOContext from avio_alloc_context, with the buffer it owns.
struct CustomIoFree {
    void operator()(AVIOContext* io) const {
        if (io) {
            av_freep(&io->buffer);
        }
        avio_context_free(&io);
    }
};
// An AVIOContext from avio_open.
struct IoClose {
    void operator()(AVIOContext* io) const { avio_closep(&io); }
};
struct CodecParametersFree {
    void operator()(AVCodecParameters* p) const { avcodec_parameters_free(&p); }
};
struct BitStreamFilterFree {
    void operator()(AVBSFContext* b) const { av_bsf_free(&b); }
};
struct DictionaryFree {
    void operator()(AVDictionary* d) const { av_dict_free(&d); }
};

using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using SwrPtr = std::unique_ptr<SwrContext, SwrFree>;
using SwsPtr = std::unique_ptr<SwsContext, SwsFree>;
using AudioFifoPtr = std::unique_ptr<AVAudioFifo, AudioFifoFree>;
using InputFormatPtr = std::unique_ptr<AVFormatContext, InputFormatClose>;
using OutputFormatPtr = std::unique_ptr<AVFormatContext, OutputFormatFree>;
using CustomIoPtr = std::unique_ptr<AVIOContext, CustomIoFree>;
using IoPtr = std::unique_ptr<AVIOContext, IoClose>;
using CodecParametersPtr = std::unique_ptr<AVCodecParameters, CodecParametersFree>;
using BitStreamFilterPtr = std::unique_ptr<AVBSFContext, BitStreamFilterFree>;

// An AVDictionary filled by the caller and freed on scope exit; pass
// `address()` where FFmpeg wants AVDictionary**.
class Dictionary {
public:
    Dictionary() = default;
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;
    ~Dictionary() { av_dict_free(&m_dict); }
    void set(const char* key, const char* value) { av_dict_set(&m_dict, key, value, 0); }
    AVDictionary** address() { return &m_dict; }

private:
    AVDictionary* m_dict = nullptr;
};

inline FramePtr makeFrame() {
    return FramePtr(av_frame_alloc());
}
inline PacketPtr makePacket() {
    return PacketPtr(av_packet_alloc());
}

} // namespace quillet::ffmpeg
