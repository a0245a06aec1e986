#include "VideoEncoderInput.h"

#include "BgraToI420.h"
#include "FFmpegError.h"
#include "H264Encoder.h"

#include <algorithm>
#include <libyuv/scale_argb.h>
#include <string>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

namespace quillet::ffmpeg {

namespace {

constexpr size_t kQueueCapacity = 4;
// A frame waits inside x264's look-ahead until enough later frames arrive.
// When the screen changes rarely that could be long, so the encoder is
// emptied when no frame has come for a while, or when its oldest frame has
// waited too long, and a fresh one takes the next frame. Together with the
// muxer's fragments this keeps a killed recording within two seconds of its
// end.
constexpr auto kIdleBeforeDrain = std::chrono::milliseconds(500);
constexpr auto kLongestEncoderWait = std::chrono::milliseconds(1400);
// Rate control gives every frame the same share of the bit rate, which
// leaves a still screen as coarse as a moving one; peers sharpen it by
// encoding the same picture again every frame. A picture that stays up this
// many frame intervals is encoded once more, with a finer quantiser, at that
// time after it appeared: a still screen then costs one extra frame.
constexpr int kRefineAfterFrames = 2;
// How much finer, as a share of x264's quantiser range (about 12 steps).
constexpr AVRational kRefineOffset{-6, 25};
// Each x264 frame thread holds a frame back; more than this many buys no
// speed at screen sizes and only adds delay.
constexpr int kMaxEncoderThreads = 6;

} // namespace

VideoEncoderInput::VideoEncoderInput(std::shared_ptr<WriterShared> shared,
                                     const VideoSettings& settings,
                                     const FFmpegWriterOptions& options)
    : EncoderInput(std::move(shared), kQueueCapacity)
    , m_settings(settings)
    , m_options(options)
    // 4:2:0 needs even sizes.
    , m_width(settings.width & ~1)
    , m_height(settings.height & ~1) {
    if (settings.expectedFrameRate > 0) {
        m_frameTicks = kTimeBase.den / settings.expectedFrameRate;
    }
}

VideoEncoderInput::~VideoEncoderInput() {
    cancel();
    join();
}

bool VideoEncoderInput::settingsUsable() const {
    return m_width >= 2 && m_height >= 2 && m_settings.expectedFrameRate > 0 &&
           m_settings.averageBitRate > 0 && m_settings.maxKeyFrameInterval > 0;
}

CodecContextPtr VideoEncoderInput::openEncoder() const {
    return openH264Encoder(m_width, m_height, m_settings, m_options,
                           h264Threads(m_options.threads, kMaxEncoderThreads));
}

void VideoEncoderInput::open() {
    m_encoder = openEncoder();
    m_frame = makeFrame();
    m_packet = makePacket();
    if (!m_frame || !m_packet) {
        throw mediaError(QStringLiteral("Could not open the video encoder"), AVERROR(ENOMEM));
    }
    m_frame->format = AV_PIX_FMT_YUV420P;
    m_frame->width = m_width;
    m_frame->height = m_height;
    int ret = av_frame_get_buffer(m_frame.get(), 0);
    if (ret < 0) {
        throw mediaError(QStringLiteral("Could not open the video encoder"), ret);
    }
    m_stream = m_shared->muxer().addStream(m_encoder.get(), kTimeBase, QStringLiteral("Screen"));
}

QString VideoEncoderInput::problemWith(const SampleBuffer& sample) const {
    if (!sample.pixels || sample.pixels->width() <= 0 || sample.pixels->height() <= 0) {
        return QStringLiteral("A screen frame arrived without its picture.");
    }
    if (!sample.presentationTime.isValid()) {
        return QStringLiteral("A screen frame arrived without a time.");
    }
    return {};
}

void VideoEncoderInput::run() {
    using Clock = std::chrono::steady_clock;
    SampleBuffer sample;
    for (;;) {
        // Frames that do not come in real time (an export) are never late,
        // and the encoder keeps them until the end.
        auto deadline = m_pending.empty() || !realTime()
                            ? Clock::now() + std::chrono::hours(1)
                            : std::min(m_lastFrameAt + kIdleBeforeDrain,
                                       m_pending.front() + kLongestEncoderWait);
        auto wait = m_queue.pop(deadline, sample);
        if (wait == SampleQueue::Wait::closed) {
            break;
        }
        if (wait == SampleQueue::Wait::timeout) {
            if (!m_pending.empty()) {
                drainEncoder();
            }
            continue;
        }
        m_lastFrameAt = Clock::now();
        encode(sample);
        sample = {};
        if (realTime() && !m_pending.empty() &&
            Clock::now() >= m_pending.front() + kLongestEncoderWait) {
            drainEncoder();
        }
    }
    if (!m_queue.cancelled()) {
        drainEncoder();
    }
}

const uint8_t* VideoEncoderInput::pixelsAtEncoderSize(const PixelBuffer& pixels, int& stride) {
    if (pixels.width() >= m_width && pixels.height() >= m_height && pixels.width() <= m_width + 1 &&
        pixels.height() <= m_height + 1) {
        stride = pixels.stride();
        return pixels.data();
    }
    // A frame of another size is scaled to the track's size.
    m_scaled.resize(static_cast<size_t>(m_width) * 4 * static_cast<size_t>(m_height));
    stride = m_width * 4;
    libyuv::ARGBScale(pixels.data(), pixels.stride(), pixels.width(), pixels.height(),
                      m_scaled.data(), stride, m_width, m_height, libyuv::kFilterBilinear);
    return m_scaled.data();
}

void VideoEncoderInput::encode(const SampleBuffer& sample) {
    if (!m_shared->writing()) {
        return;
    }
    auto start = m_shared->sessionStart();
    if (!start) {
        return;
    }
    MediaTime media = (sample.presentationTime - *start).convertScale(kTimeBase.den);
    if (!media.isValid() || media.value() < 0) {
        return;
    }
    int64_t pts = media.value();
    // The encoder needs strictly rising times.
    if (pts <= m_lastPts) {
        pts = m_lastPts + 1;
    }
    if (!ensureEncoder()) {
        return;
    }
    refineLastPicture(pts);
    int ret = av_frame_make_writable(m_frame.get());
    if (ret < 0) {
        m_shared->fail(mediaError(QStringLiteral("Could not encode a screen frame"), ret));
        return;
    }
    int stride = 0;
    const uint8_t* bgra = pixelsAtEncoderSize(*sample.pixels, stride);
    const FrameInfo* info = sample.attachments.empty() ? nullptr : &sample.attachments.front();
    if (m_pictureValid && bgra == sample.pixels->data() && info && info->changedArea) {
        // The frame still holds the previous picture: only what changed is
        // converted again.
        for (const QRect& r : *info->changedArea) {
            convertArea(bgra, stride, r);
        }
    } else {
        convertArea(bgra, stride, QRect(0, 0, m_width, m_height));
    }
    m_pictureValid = true;
    if (sendFrame(pts)) {
        m_hasSamples = true;
        m_refined = false;
    }
}

void VideoEncoderInput::convertArea(const uint8_t* bgra, int stride, const QRect& area) {
    // Whole 2x2 blocks, for the chroma.
    const int x0 = std::max(0, area.left() & ~1);
    const int y0 = std::max(0, area.top() & ~1);
    const int x1 = std::min(m_width, (area.right() + 2) & ~1);
    const int y1 = std::min(m_height, (area.bottom() + 2) & ~1);
    if (x1 <= x0 || y1 <= y0) {
        return;
    }
    const auto offset = [](int row, int stride, int column) {
        return static_cast<ptrdiff_t>(row) * stride + column;
    };
    bgraToI420Bt709(bgra + offset(y0, stride, x0 * 4), stride,
                    m_frame->data[0] + offset(y0, m_frame->linesize[0], x0), m_frame->linesize[0],
                    m_frame->data[1] + offset(y0 / 2, m_frame->linesize[1], x0 / 2),
                    m_frame->linesize[1],
                    m_frame->data[2] + offset(y0 / 2, m_frame->linesize[2], x0 / 2),
                    m_frame->linesize[2], x1 - x0, y1 - y0);
}

bool VideoEncoderInput::ensureEncoder() {
    try {
        if (!m_encoder) {
            m_encoder = openEncoder();
        }
        return true;
    } catch (const Error& e) {
        m_shared->fail(e);
        return false;
    }
}

bool VideoEncoderInput::sendFrame(int64_t pts) {
    m_frame->pts = pts;
    m_lastPts = pts;
    int ret = avcodec_send_frame(m_encoder.get(), m_frame.get());
    if (ret < 0) {
        m_shared->fail(mediaError(QStringLiteral("Could not encode a screen frame"), ret));
        return false;
    }
    m_pending.push_back(std::chrono::steady_clock::now());
    receivePackets();
    m_shared->clock().observe(static_cast<double>(pts) / kTimeBase.den);
    return true;
}

// The frame still holds the last picture: x264 copies what it is given.
void VideoEncoderInput::refineLastPicture(int64_t nextPts) {
    if (!m_options.refineStillPictures || m_refined || m_lastPts == INT64_MIN) {
        return;
    }
    const int64_t at = m_lastPts + kRefineAfterFrames * m_frameTicks;
    // A picture replaced within a frame of that point was not still.
    if (nextPts < at + m_frameTicks) {
        return;
    }
    m_refined = true;
    AVFrameSideData* data = av_frame_new_side_data(m_frame.get(), AV_FRAME_DATA_REGIONS_OF_INTEREST,
                                                   sizeof(AVRegionOfInterest));
    if (!data) {
        return;
    }
    auto* region = reinterpret_cast<AVRegionOfInterest*>(data->data);
    *region =
        AVRegionOfInterest{sizeof(AVRegionOfInterest), 0, m_height, 0, m_width, kRefineOffset};
    sendFrame(at);
    av_frame_remove_side_data(m_frame.get(), AV_FRAME_DATA_REGIONS_OF_INTEREST);
}

void VideoEncoderInput::receivePackets() {
    for (;;) {
        int ret = avcodec_receive_packet(m_encoder.get(), m_packet.get());
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) {
            return;
        }
        if (ret < 0) {
            m_shared->fail(mediaError(QStringLiteral("Could not encode a screen frame"), ret));
            return;
        }
        if (!m_pending.empty()) {
            m_pending.pop_front();
        }
        m_packet->duration = m_frameTicks;
        // Nothing lasts past the end of the session.
        if (auto end = sessionEndTicks();
            end && m_packet->pts != AV_NOPTS_VALUE && m_packet->pts + m_packet->duration > *end) {
            m_packet->duration = std::max<int64_t>(1, *end - m_packet->pts);
        }
        if (!m_shared->muxer().write(m_stream, m_packet.get(), kTimeBase)) {
            if (auto e = m_shared->muxer().error()) {
                m_shared->fail(*e);
            }
        }
        av_packet_unref(m_packet.get());
    }
}

std::optional<int64_t> VideoEncoderInput::sessionEndTicks() const {
    auto start = m_shared->sessionStart();
    auto end = m_shared->sessionEnd();
    if (!start || !end) {
        return std::nullopt;
    }
    MediaTime length = (*end - *start).convertScale(kTimeBase.den);
    if (!length.isValid()) {
        return std::nullopt;
    }
    return length.value();
}

void VideoEncoderInput::drainEncoder() {
    if (!m_encoder) {
        return;
    }
    if (avcodec_send_frame(m_encoder.get(), nullptr) >= 0) {
        receivePackets();
    }
    m_pending.clear();
    // An emptied encoder takes no more frames; the next frame opens a new one.
    m_encoder.reset();
}

} // namespace quillet::ffmpeg
