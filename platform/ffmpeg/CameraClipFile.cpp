#include "CameraClipFile.h"

#include "FFmpegError.h"
#include "MovieFinalizer.h"

#include <QCoreApplication>
#include <QFile>
#include <cmath>
#include <libyuv/convert.h>
#include <libyuv/scale.h>
#include <unistd.h>

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace quillet::ffmpeg {

namespace {

// At 30 pictures a second one picture lasts 3000 of these ticks.
constexpr AVRational kTimeBase{1, 90000};

// The camera is never shown larger than the bubble, at most 256 x 160
// points, in the finished movie; 960 x 540 covers that on screens of up to
// three pixels per point, and costs half what 1280 x 720 costs to encode.
constexpr int kLargestWidth = 960;
constexpr int kLargestHeight = 540;

QSize encodedSize(int width, int height) {
    // The tighter side decides and nothing is enlarged: 1280 x 960 gives min(1, 0.75, 0.5625) and
    // becomes 720 x 540, while 640 x 480 stays as it is.
    double scale = std::min({1.0, double(kLargestWidth) / width, double(kLargestHeight) / height});
    // 4:2:0 needs even sizes; an odd last row or column is left out.
    return QSize(static_cast<int>(width * scale) & ~1, static_cast<int>(height * scale) & ~1);
}

bool libyuvTakes(AVPixelFormat format) {
    return format == AV_PIX_FMT_YUYV422 || format == AV_PIX_FMT_UYVY422 ||
           format == AV_PIX_FMT_NV12 || format == AV_PIX_FMT_YUV420P;
}

Error writeError(int ret) {
    return mediaError(
        QCoreApplication::translate("CameraClipFile", "Could not write the camera clip"), ret);
}

bool fullRange(const AVFrame& frame) {
    if (frame.color_range == AVCOL_RANGE_JPEG) {
        return true;
    }
    // The YUVJ formats mean full range by themselves, even when the frame's range field is not
    // set.
    const auto format = static_cast<AVPixelFormat>(frame.format);
    return format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P ||
           format == AV_PIX_FMT_YUVJ444P;
}

} // namespace

bool storesCompressedPackets(AVCodecID codec) {
    // Stored only where FFmpeg can decode them again for the composition.
    return (codec == AV_CODEC_ID_MJPEG || codec == AV_CODEC_ID_H264) &&
           avcodec_find_decoder(codec) != nullptr;
}

// Finds what a stored clip needs to open: whether the unit holds an IDR picture, and its parameter
// sets. Data without start codes yields neither, so such a packet cannot open an H.264 clip.
H264AccessUnit inspectH264(const uint8_t* data, int size) {
    H264AccessUnit unit;
    // Start codes split the access unit into NAL units.
    std::vector<std::pair<int, int>> nals; // payload start, end
    int i = 0;
    int start = -1;
    while (i + 3 <= size) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            if (start >= 0) {
                int end = i;
                // The next start code may have four bytes, and zero bytes may pad the unit. A NAL
                // unit does not end in zero, so trailing zeros are not part of it.
                while (end > start && data[end - 1] == 0) {
                    --end;
                }
                nals.emplace_back(start, end);
            }
            i += 3;
            start = i;
        } else {
            ++i;
        }
    }
    if (start >= 0 && start < size) {
        nals.emplace_back(start, size);
    }
    static const uint8_t startCode[] = {0, 0, 0, 1};
    for (auto [from, to] : nals) {
        if (from >= to) {
            continue;
        }
        // The low five bits are the NAL type: 0x65 is 5, an IDR slice; 0x67 is 7 and 0x68 is 8,
        // the sequence and picture parameter sets.
        const int type = data[from] & 0x1f;
        if (type == 5) {
            unit.idr = true;
        } else if (type == 7 || type == 8) {
            // Each set gets a four-byte start code again, so the result is a valid byte stream
            // whichever start code length the device used.
            unit.parameterSets.insert(unit.parameterSets.end(), startCode, startCode + 4);
            unit.parameterSets.insert(unit.parameterSets.end(), data + from, data + to);
        }
    }
    return unit;
}

CameraClipFile::CameraClipFile(const QString& path, const CameraClipSettings& settings)
    : m_path(path)
    , m_settings(settings)
    , m_muxer(std::make_unique<MovieMuxer>(path, false, "mov"))
    , m_packet(makePacket()) {
    // This setting holds for the whole process, not just for this clip.
    av_log_set_level(AV_LOG_QUIET);
    if (!m_packet) {
        throw writeError(AVERROR(ENOMEM));
    }
}

CameraClipFile::~CameraClipFile() = default;

int64_t CameraClipFile::ptsOf(double hostTime) {
    // Needs m_first to be set. A picture one thirtieth of a second after the first gets 3000; if
    // the next one carries the same host time, it gets 3001.
    int64_t pts = std::llround((hostTime - *m_first) * kTimeBase.den);
    // Strictly rising times, whatever the device's clock did.
    if (pts <= m_lastPts) {
        pts = m_lastPts + 1;
    }
    return pts;
}

// Returns false when the sample was not taken, which leaves the clip's times and picture count
// unchanged. The caller can simply go on with the next sample.
bool CameraClipFile::write(const CameraSample& sample) {
    if (!sample.stream || !sample.packet) {
        return false;
    }
    if (m_mode == Mode::undecided) {
        m_mode = storesCompressedPackets(sample.stream->parameters->codec_id) ? Mode::stored
                                                                              : Mode::encoded;
        const AVRational rate = sample.stream->frameRate;
        if (rate.num > 0 && rate.den > 0) {
            // A rate of 30000/1001 gives 3003 ticks. The lower bound of 1 keeps a very high rate
            // from rounding down to an empty duration.
            m_frameTicks = std::max<int64_t>(1, av_rescale_q(1, av_inv_q(rate), kTimeBase));
        }
    }
    const bool first = !m_first;
    if (first) {
        // Set before writing because ptsOf counts from it.
        m_first = sample.hostTime;
    }
    const int64_t pts = ptsOf(sample.hostTime);
    const bool written =
        m_mode == Mode::stored ? writeStored(sample, pts) : writeEncoded(sample, pts);
    if (!written) {
        if (first) {
            // The refused sample must not remain the zero point, or the clip would begin with a
            // stretch that has no picture.
            m_first.reset();
        }
        return false;
    }
    m_lastPts = pts;
    m_last = sample.hostTime;
    ++m_frames;
    return true;
}

bool CameraClipFile::writeStored(const CameraSample& sample, int64_t pts) {
    const AVPacket& source = *sample.packet;
    if (!m_started) {
        CodecParametersPtr parameters(avcodec_parameters_alloc());
        if (!parameters ||
            avcodec_parameters_copy(parameters.get(), sample.stream->parameters.get()) < 0) {
            throw writeError(AVERROR(ENOMEM));
        }
        if (parameters->codec_id == AV_CODEC_ID_H264) {
            // The clip must open with a picture that decodes on its own, and
            // its header needs the parameter sets the device sends inline.
            H264AccessUnit unit = inspectH264(source.data, source.size);
            // Nothing has been opened yet, so the next sample tries again. Pictures are passed
            // over until one has both an IDR slice and parameter sets.
            if (!unit.idr || unit.parameterSets.empty()) {
                return false;
            }
            // The copied parameters may bring their own extradata, which is freed before being
            // replaced. FFmpeg's parsers may read past the end, hence the zeroed padding, which is
            // not counted in the size.
            av_freep(&parameters->extradata);
            parameters->extradata = static_cast<uint8_t*>(
                av_mallocz(unit.parameterSets.size() + AV_INPUT_BUFFER_PADDING_SIZE));
            if (!parameters->extradata) {
                throw writeError(AVERROR(ENOMEM));
            }
            std::copy(unit.parameterSets.begin(), unit.parameterSets.end(), parameters->extradata);
            parameters->extradata_size = static_cast<int>(unit.parameterSets.size());
        }
        m_stream = m_muxer->addStream(parameters.get(), sample.stream->frameRate, kTimeBase,
                                      QStringLiteral("Camera"));
        m_muxer->start();
        m_started = true;
    }
    // A new reference lets the times and flags change without touching the caller's packet.
    int ret = av_packet_ref(m_packet.get(), &source);
    if (ret < 0) {
        throw writeError(ret);
    }
    m_packet->pts = pts;
    // Equal decode and display times suit pictures that arrive in the order they are shown.
    m_packet->dts = pts;
    m_packet->duration = m_frameTicks;
    m_packet->pos = -1;
    // Every MJPEG picture decodes on its own, so each is a place to seek to; for H.264 that holds
    // for IDR pictures.
    if (sample.stream->parameters->codec_id == AV_CODEC_ID_MJPEG) {
        m_packet->flags |= AV_PKT_FLAG_KEY;
    } else if (inspectH264(source.data, source.size).idr) {
        m_packet->flags |= AV_PKT_FLAG_KEY;
    }
    writePacket(m_packet.get());
    return true;
}

bool CameraClipFile::writeEncoded(const CameraSample& sample, int64_t pts) {
    if (!sample.frame) {
        return false;
    }
    const AVFrame& frame = *sample.frame;
    if (!m_encoder) {
        // The first frame fixes the encoded size and colour matrix for the whole clip; later
        // frames are converted to that size.
        openEncoder(frame, sample.stream->frameRate);
        m_stream = m_muxer->addStream(m_encoder.get(), kTimeBase, QStringLiteral("Camera"));
        m_muxer->start();
        m_started = true;
    }
    const AVFrame* picture = converted(frame);
    if (!m_sent) {
        m_sent = makeFrame();
        if (!m_sent) {
            throw writeError(AVERROR(ENOMEM));
        }
    }
    // The picture may be the caller's own frame, so time and type are set on a separate reference
    // to it.
    int ret = av_frame_ref(m_sent.get(), picture);
    if (ret < 0) {
        throw writeError(ret);
    }
    m_sent->pts = pts;
    // A decoded frame can carry the picture type of its source, which libx264 would obey; clearing
    // it leaves the choice to the encoder.
    m_sent->pict_type = AV_PICTURE_TYPE_NONE;
    sendToEncoder(m_sent.get());
    // The frame must be blank before the next av_frame_ref, and the released buffer may be reused
    // for a later picture.
    av_frame_unref(m_sent.get());
    return true;
}

void CameraClipFile::openEncoder(const AVFrame& frame, AVRational frameRate) {
    const AVCodec* x264 = avcodec_find_encoder_by_name("libx264");
    if (!x264) {
        throw mediaError(
            QCoreApplication::translate("CameraClipFile", "The H.264 encoder is not available."));
    }
    CodecContextPtr c(avcodec_alloc_context3(x264));
    if (!c) {
        throw writeError(AVERROR(ENOMEM));
    }
    if (frameRate.num <= 0 || frameRate.den <= 0) {
        frameRate = AVRational{30, 1};
    }
    const QSize size = encodedSize(frame.width, frame.height);
    c->width = size.width();
    c->height = size.height();
    if (c->width < 2 || c->height < 2) {
        throw mediaError(QCoreApplication::translate("CameraClipFile",
                                                     "The camera delivered an empty picture."));
    }
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = kTimeBase;
    c->framerate = frameRate;
    c->bit_rate =
        static_cast<int64_t>(m_settings.bitsPerPixel * c->width * c->height * av_q2d(frameRate));
    c->gop_size =
        std::max(1, static_cast<int>(std::lround(av_q2d(frameRate))) * m_settings.keyFrameSeconds);
    c->max_b_frames = 0;
    // The picture keeps the camera's own matrix (cameras send BT.601 unless
    // they say otherwise); the tags say which, so readers convert it right.
    const bool bt709 = frame.colorspace == AVCOL_SPC_BT709;
    c->colorspace = bt709 ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_BT709;
    c->color_range = AVCOL_RANGE_MPEG;
    c->sample_aspect_ratio = AVRational{1, 1};
    c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    c->thread_count = m_settings.threads;
    Dictionary options;
    options.set("preset", m_settings.preset.c_str());
    if (!m_settings.tune.empty()) {
        options.set("tune", m_settings.tune.c_str());
    }
    int ret = avcodec_open2(c.get(), x264, options.address());
    if (ret < 0) {
        throw mediaError(
            QCoreApplication::translate("CameraClipFile", "Could not open the camera encoder"),
            ret);
    }
    m_encoder = std::move(c);
}

// Returns a picture that is writable, or null when it could not be made.
FramePtr CameraClipFile::takePicture(FramePtr reused, int width, int height) {
    // The encoder may still hold the last picture: write into a fresh one
    // when it does.
    if (reused && reused->width == width && reused->height == height &&
        av_frame_make_writable(reused.get()) >= 0) {
        return reused;
    }
    // Reached when there is no earlier picture, its size differs or it could not be made writable.
    // Failures from here on throw, so callers use the result without a null check.
    FramePtr picture = makeFrame();
    if (!picture) {
        throw writeError(AVERROR(ENOMEM));
    }
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = width;
    picture->height = height;
    int ret = av_frame_get_buffer(picture.get(), 0);
    if (ret < 0) {
        throw writeError(ret);
    }
    return picture;
}

const AVFrame* CameraClipFile::converted(const AVFrame& frame) {
    const auto format = static_cast<AVPixelFormat>(frame.format);
    const int width = m_encoder->width;
    const int height = m_encoder->height;
    const bool full = fullRange(frame);
    if (format == AV_PIX_FMT_YUV420P && !full && frame.width == width && frame.height == height) {
        return &frame;
    }
    m_yuv = takePicture(std::move(m_yuv), width, height);
    AVFrame& out = *m_yuv;
    const int sourceWidth = frame.width & ~1;
    const int sourceHeight = frame.height & ~1;
    if (!full && libyuvTakes(format)) {
        // libyuv's packed-to-planar and scaling rows are several times
        // faster than libswscale's at these sizes.
        const bool scaled = sourceWidth != width || sourceHeight != height;
        const AVFrame* planar = &frame;
        if (format != AV_PIX_FMT_YUV420P) {
            m_unpacked =
                scaled ? takePicture(std::move(m_unpacked), sourceWidth, sourceHeight) : FramePtr();
            AVFrame& to = scaled ? *m_unpacked : out;
            if (format == AV_PIX_FMT_YUYV422) {
                libyuv::YUY2ToI420(frame.data[0], frame.linesize[0], to.data[0], to.linesize[0],
                                   to.data[1], to.linesize[1], to.data[2], to.linesize[2],
                                   sourceWidth, sourceHeight);
            } else if (format == AV_PIX_FMT_UYVY422) {
                libyuv::UYVYToI420(frame.data[0], frame.linesize[0], to.data[0], to.linesize[0],
                                   to.data[1], to.linesize[1], to.data[2], to.linesize[2],
                                   sourceWidth, sourceHeight);
            } else {
                libyuv::NV12ToI420(frame.data[0], frame.linesize[0], frame.data[1],
                                   frame.linesize[1], to.data[0], to.linesize[0], to.data[1],
                                   to.linesize[1], to.data[2], to.linesize[2], sourceWidth,
                                   sourceHeight);
            }
            planar = &to;
        }
        if (scaled) {
            libyuv::I420Scale(planar->data[0], planar->linesize[0], planar->data[1],
                              planar->linesize[1], planar->data[2], planar->linesize[2],
                              sourceWidth, sourceHeight, out.data[0], out.linesize[0], out.data[1],
                              out.linesize[1], out.data[2], out.linesize[2], width, height,
                              libyuv::kFilterBilinear);
        }
        return m_yuv.get();
    }
    if (!m_scaler || format != m_scalerFormat || full != m_scalerFullRange) {
        m_scaler.reset(sws_getContext(sourceWidth, sourceHeight, format, width, height,
                                      AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!m_scaler) {
            throw mediaError(QCoreApplication::translate(
                "CameraClipFile", "The camera's picture format cannot be recorded."));
        }
        // Same matrix on both sides; only the range may change.
        const int* coefficients = sws_getCoefficients(m_encoder->colorspace);
        sws_setColorspaceDetails(m_scaler.get(), coefficients, full ? 1 : 0, coefficients, 0, 0,
                                 1 << 16, 1 << 16);
        m_scalerFormat = format;
        m_scalerFullRange = full;
    }
    if (const int ret = sws_scale(m_scaler.get(), frame.data, frame.linesize, 0, sourceHeight,
                                  out.data, out.linesize);
        ret < 0) {
        throw mediaError(
            QCoreApplication::translate("CameraClipFile", "Could not convert the camera picture"),
            ret);
    }
    return m_yuv.get();
}

void CameraClipFile::sendToEncoder(const AVFrame* frame) {
    int ret = avcodec_send_frame(m_encoder.get(), frame);
    if (ret < 0 && ret != AVERROR_EOF) {
        throw mediaError(
            QCoreApplication::translate("CameraClipFile", "Could not encode the camera picture"),
            ret);
    }
    for (;;) {
        ret = avcodec_receive_packet(m_encoder.get(), m_packet.get());
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) {
            return;
        }
        if (ret < 0) {
            throw mediaError(QCoreApplication::translate("CameraClipFile",
                                                         "Could not encode the camera picture"),
                             ret);
        }
        m_packet->duration = m_frameTicks;
        writePacket(m_packet.get());
    }
}

void CameraClipFile::writePacket(AVPacket* packet) {
    const bool ok = m_muxer->write(m_stream, packet, kTimeBase);
    // Released before the error is thrown, so the shared packet is blank again on either path.
    av_packet_unref(packet);
    if (!ok) {
        throw m_muxer->error().value_or(writeError(AVERROR(EIO)));
    }
}

void CameraClipFile::finish(double endHostTime) {
    // No picture was ever accepted, so there is no track to finalize.
    if (!m_started) {
        m_muxer->abandon();
        return;
    }
    if (m_encoder) {
        // Pictures still held in the encoder have to reach the muxer before it is closed, or the
        // clip would lose its end.
        sendToEncoder(nullptr);
    }
    m_muxer->finish();
    FinalPlan plan;
    plan.container = "mov";
    plan.tracks.push_back({m_stream, true, 0});
    plan.packets = m_muxer->packetCount(m_stream);
    // The end counts from the first picture, as the packet times do: 2.5 seconds later is 225000
    // ticks. An end at or before the last picture is not passed on, as it would cut that picture
    // off.
    if (m_first && endHostTime > m_last) {
        plan.end = MediaTime(std::llround((endHostTime - *m_first) * kTimeBase.den), kTimeBase.den);
    }
    finalizeMovie(m_path, m_path, plan);
}

void CameraClipFile::abandon() {
    // The encoder is not drained here, so pictures it still holds are dropped.
    m_muxer->abandon();
}

} // namespace quillet::ffmpeg
