#include "CameraInput.h"

#include "capture/CameraError.h"
#include "platform/ffmpeg/CameraPreviewScaler.h"
#include "platform/ffmpeg/FFmpegError.h"

#include <QCoreApplication>
#include <algorithm>
#include <cerrno>

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavutil/opt.h>
}

namespace quillet::v4l2 {

Error cameraOpenError(int averror) {
    switch (averror) {
    case AVERROR(EACCES):
    case AVERROR(EPERM):
        return cameraError(CameraErrorCode::denied);
    case AVERROR(ENOENT):
    case AVERROR(ENODEV):
    case AVERROR(ENXIO):
        return cameraError(CameraErrorCode::notConnected);
    default:
        // Busy with another program, or no picture format we can take.
        return cameraError(CameraErrorCode::unavailable);
    }
}

CameraInput::CameraInput(const CameraSource& source) {
    // Quillet writes no log, FFmpeg's included.
    av_log_set_level(AV_LOG_QUIET);
    avdevice_register_all();
    const AVInputFormat* input = av_find_input_format(source.format.c_str());
    if (!input) {
        throw cameraError(CameraErrorCode::unavailable);
    }
    AVFormatContext* context = avformat_alloc_context();
    if (!context) {
        throw cameraError(CameraErrorCode::unavailable);
    }
    // Reads return at once when no picture is waiting, so a stop never
    // waits on a camera that has stalled.
    context->flags |= AVFMT_FLAG_NONBLOCK;
    ffmpeg::Dictionary options;
    for (const auto& [key, value] : source.options) {
        options.set(key.c_str(), value.c_str());
    }
    int ret = avformat_open_input(&context, source.url.c_str(), input, options.address());
    if (ret < 0) {
        // avformat_open_input freed the context.
        throw cameraOpenError(ret);
    }
    // Ownership passes to m_format only now: on failure avformat_open_input frees the context
    // itself, and a handle taken earlier would free it a second time.
    m_format.reset(context);
    // parameters(), timeBase() and frameRate() index streams[0] without a check, so an input whose
    // first stream is not video is refused here.
    if (m_format->nb_streams < 1 ||
        m_format->streams[0]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) {
        throw cameraError(CameraErrorCode::unavailable);
    }
}

// Prefers the average rate, then r_frame_rate, and settles for 30 when neither is a positive
// fraction, so the result can be divided by.
AVRational CameraInput::frameRate() const {
    const AVStream* stream = m_format->streams[0];
    if (stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0) {
        return stream->avg_frame_rate;
    }
    if (stream->r_frame_rate.num > 0 && stream->r_frame_rate.den > 0) {
        return stream->r_frame_rate;
    }
    return AVRational{30, 1};
}

CameraInput::Read CameraInput::read(AVPacket* packet) {
    for (;;) {
        int ret = av_read_frame(m_format.get(), packet);
        if (ret == AVERROR(EAGAIN)) {
            return Read::notYet;
        }
        // An interrupted read says nothing about the device, so it is tried again at once and not
        // reported as a disconnection.
        if (ret == AVERROR(EINTR)) {
            continue;
        }
        if (ret < 0) {
            throw cameraError(CameraErrorCode::disconnected);
        }
        // A buffer the driver flagged as broken arrives empty.
        if (packet->size <= 0 || packet->stream_index != 0) {
            av_packet_unref(packet);
            return Read::notYet;
        }
        return Read::picture;
    }
}

CameraDecoder::CameraDecoder(const AVCodecParameters& parameters)
    : m_parameters(avcodec_parameters_alloc()) {
    if (!m_parameters || avcodec_parameters_copy(m_parameters.get(), &parameters) < 0) {
        throw ffmpeg::mediaError(
            QCoreApplication::translate("CameraInput", "Could not read the camera"),
            AVERROR(ENOMEM));
    }
    const AVCodec* codec = avcodec_find_decoder(parameters.codec_id);
    if (!codec) {
        throw cameraError(CameraErrorCode::unavailable);
    }
    m_maxReduction = codec->max_lowres;
}

// Adds one halving at a time and stops before the cropped picture would fall short of `size`. For
// a 1280x720 picture, a 320x180 size and a limit of 3, 640x360 and 320x180 pass and 160x90 does
// not, so the result is 2.
int CameraDecoder::reductionFor(QSize picture, QSize size) const {
    int reduction = 0;
    while (reduction < m_maxReduction) {
        // Rounds up, as lowres decoding does: 725 rows at reduction 1 become (725 + 1) >> 1 = 363.
        const QSize smaller((picture.width() + (1 << (reduction + 1)) - 1) >> (reduction + 1),
                            (picture.height() + (1 << (reduction + 1)) - 1) >> (reduction + 1));
        const QRect crop = ffmpeg::aspectFillCrop(smaller, size);
        if (crop.width() < size.width() || crop.height() < size.height()) {
            break;
        }
        ++reduction;
    }
    return reduction;
}

void CameraDecoder::open(int reduction) {
    const AVCodec* codec = avcodec_find_decoder(m_parameters->codec_id);
    ffmpeg::CodecContextPtr decoder(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!decoder || avcodec_parameters_to_context(decoder.get(), m_parameters.get()) < 0) {
        throw cameraError(CameraErrorCode::unavailable);
    }
    // One picture in, one out: no frame threads holding pictures back.
    decoder->thread_count = 1;
    // lowres must be set before avcodec_open2, which is why a new reduction takes a new decoder.
    decoder->lowres = reduction;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0) {
        throw cameraError(CameraErrorCode::unavailable);
    }
    // Stored only once it is fully open, so a throw above leaves the previous decoder and its
    // reduction in place.
    m_decoder = std::move(decoder);
    m_reduction = reduction;
}

ffmpeg::FramePtr CameraDecoder::decode(const AVPacket& packet, int reduction) {
    // Clamped before the comparison, so a request beyond the codec's limit matches m_reduction the
    // next time and does not reopen the decoder for each packet.
    reduction = std::clamp(reduction, 0, m_maxReduction);
    if (!m_decoder || reduction != m_reduction) {
        open(reduction);
    }
    if (avcodec_send_packet(m_decoder.get(), &packet) < 0) {
        return nullptr;
    }
    ffmpeg::FramePtr frame = ffmpeg::makeFrame();
    if (!frame) {
        return nullptr;
    }
    // Stays null when the decoder has nothing to give; if several frames are ready, the last one
    // wins.
    ffmpeg::FramePtr newest;
    // Take what the decoder has; a camera's pictures come one per packet.
    while (avcodec_receive_frame(m_decoder.get(), frame.get()) >= 0) {
        newest = std::move(frame);
        frame = ffmpeg::makeFrame();
        if (!frame) {
            break;
        }
    }
    return newest;
}

} // namespace quillet::v4l2
