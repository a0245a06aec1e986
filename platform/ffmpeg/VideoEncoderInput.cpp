#include "VideoEncoderInput.h"

#include "BgraToI420.h"
#include "FFmpegError.h"
#include "H264Encoder.h"

#include <QCoreApplication>
#include <algorithm>
#include <libyuv/scale_argb.h>
#include <string>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

namespace quillet::ffmpeg {

namespace {

// Frames queued for the encoder take at most about as much memory as four at
// 1080p, and never fewer than two: enough to ride out a slow frame.
constexpr size_t kQueuedPixels = size_t(4) * 1920 * 1080;
size_t queueCapacity(int width, int height) {
    const size_t pixels = size_t(std::max(1, width)) * size_t(std::max(1, height));
    return std::clamp<size_t>(kQueuedPixels / pixels, 2, 4);
}
// A frame waits inside x264's look-ahead until enough later frames arrive.
// When the screen changes rarely that could be long, so the encoder is
// emptied when no frame has come for a while, or when its oldest frame has
// waited too long, and one without look-ahead takes the next frame.
// Together with the muxer's fragments this keeps a killed recording within
// two seconds of its end.
constexpr auto kIdleBeforeDrain = std::chrono::milliseconds(500);
constexpr auto kLongestEncoderWait = std::chrono::milliseconds(1400);
// Rate control gives every frame the same share of the bit rate, which
// leaves a still screen as coarse as a moving one; peers sharpen it by
// encoding the same picture again every frame. A picture that stays up this
// many frame intervals is encoded once more, with a finer quantiser, at that
// time after it appeared: a still screen then costs one extra frame. Being
// a new frame, it also pushes the picture before it out of an encoder
// without look-ahead.
constexpr int kRefineAfterFrames = 2;
// How much finer: a share of x264's quantiser range (51), about 12 steps.
constexpr float kRefineOffset = -6.0f / 25 * 51;
// Each x264 frame thread holds a frame back; more than this many buys no
// speed at screen sizes and only adds delay.
constexpr int kMaxEncoderThreads = 6;

} // namespace

VideoEncoderInput::VideoEncoderInput(std::shared_ptr<WriterShared> shared,
                                     const VideoSettings& settings,
                                     const FFmpegWriterOptions& options)
    : EncoderInput(std::move(shared), queueCapacity(settings.width, settings.height))
    , m_settings(settings)
    , m_options(options)
    // 4:2:0 needs even sizes.
    , m_width(settings.width & ~1)
    , m_height(settings.height & ~1)
    , m_speed(X264Encoder::fastestSpeed(), queueCapacity(settings.width, settings.height) / 2,
              settings.expectedFrameRate) {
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

X264Settings VideoEncoderInput::encoderSettings(bool lookAhead) const {
    X264Settings s;
    s.width = m_width;
    s.height = m_height;
    s.frameRate = m_settings.expectedFrameRate;
    s.timeBase = kTimeBase;
    s.bitRate = m_settings.averageBitRate;
    s.keyFrameInterval = m_settings.maxKeyFrameInterval;
    s.preset = m_options.preset;
    s.tune = m_options.tune;
    s.threads = h264Threads(m_options.threads, kMaxEncoderThreads);
    s.slicedThreads = m_options.slicedThreads;
    s.lookAhead = lookAhead;
    s.unchangedHints = true;
    return s;
}

void VideoEncoderInput::open() {
    m_encoder = std::make_unique<X264Encoder>(encoderSettings(true));
    m_parameterSets = m_encoder->parameterSets();
    m_frame = makeFrame();
    if (!m_frame) {
        throw mediaError(
            QCoreApplication::translate("VideoEncoderInput", "Could not open the video encoder"),
            AVERROR(ENOMEM));
    }
    m_frame->format = AV_PIX_FMT_YUV420P;
    m_frame->width = m_width;
    m_frame->height = m_height;
    int ret = av_frame_get_buffer(m_frame.get(), 0);
    if (ret < 0) {
        throw mediaError(
            QCoreApplication::translate("VideoEncoderInput", "Could not open the video encoder"),
            ret);
    }
    const size_t macroblocks = static_cast<size_t>(m_encoder->macroblockColumns()) *
                               static_cast<size_t>(m_encoder->macroblockRows());
    m_changed.assign(macroblocks, 1);
    m_changedBefore.assign(macroblocks, 1);
    CodecParametersPtr track = m_encoder->describe();
    m_stream = m_shared->muxer().addStream(track.get(), AVRational{m_settings.expectedFrameRate, 1},
                                           kTimeBase, QStringLiteral("Screen"));
}

QString VideoEncoderInput::problemWith(const SampleBuffer& sample) const {
    if (!sample.pixels || sample.pixels->width() <= 0 || sample.pixels->height() <= 0) {
        return QCoreApplication::translate("VideoEncoderInput",
                                           "A screen frame arrived without its picture.");
    }
    if (!sample.presentationTime.isValid()) {
        return QCoreApplication::translate("VideoEncoderInput",
                                           "A screen frame arrived without a time.");
    }
    return {};
}

std::chrono::steady_clock::time_point VideoEncoderInput::nextDeadline() const {
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::hours(1);
    // Frames that do not come in real time (an export) are never late,
    // and the encoder keeps them until the end.
    if (!realTime()) {
        return deadline;
    }
    if (m_options.refineStillPictures && !m_refined && m_frameTicks > 0) {
        const auto interval = std::chrono::microseconds(m_frameTicks * 1000000 / kTimeBase.den);
        deadline = std::min(deadline, m_lastFrameAt + (kRefineAfterFrames + 1) * interval);
    }
    // Copies of pictures already out need not come out soon.
    auto oldest =
        std::find_if(m_pending.begin(), m_pending.end(), [](const Pending& p) { return !p.copy; });
    if (oldest != m_pending.end()) {
        deadline = std::min(
            {deadline, m_lastFrameAt + kIdleBeforeDrain, oldest->at + kLongestEncoderWait});
    }
    return deadline;
}

void VideoEncoderInput::run() {
    using Clock = std::chrono::steady_clock;
    SampleBuffer sample;
    for (;;) {
        auto wait = m_queue.pop(nextDeadline(), sample);
        if (wait == SampleQueue::Wait::closed) {
            break;
        }
        if (wait == SampleQueue::Wait::timeout) {
            const auto now = Clock::now();
            if (m_options.refineStillPictures && !m_refined &&
                now < m_lastFrameAt + kIdleBeforeDrain) {
                refineLastPicture(std::nullopt);
            } else if (std::any_of(m_pending.begin(), m_pending.end(),
                                   [](const Pending& p) { return !p.copy; })) {
                drainEncoder(true);
            }
            continue;
        }
        m_lastFrameAt = Clock::now();
        encode(sample);
        sample = {};
        if (!realTime()) {
            continue;
        }
        const int speed = m_speed.update(m_queue.size());
        if (m_encoder && !m_encoder->setSpeed(speed)) {
            drainEncoder(m_quick);
        }
        if (!m_pending.empty() && Clock::now() >= m_pending.front().at + kLongestEncoderWait) {
            drainEncoder(true);
        }
    }
    if (!m_queue.cancelled()) {
        drainEncoder(false);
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
    // Times keep to the frame grid from the first frame on: a change the
    // capture took between two slots counts for the nearest one. Players
    // (and ffmpeg) guess a variable-rate movie's frame rate from its frame
    // times, and frames off the grid made them guess a rate too low to show
    // two frames one interval apart.
    if (m_frameTicks > 0) {
        pts = (pts + m_frameTicks / 2) / m_frameTicks * m_frameTicks;
    }
    // The encoder needs strictly rising times.
    if (pts <= m_lastPts) {
        pts = m_lastPts + std::max<int64_t>(1, m_frameTicks);
    }
    // The screen moves again: the encoder that looks ahead takes over.
    const bool soon = m_lastPts != INT64_MIN && pts - m_lastPts <= 2 * m_frameTicks;
    m_moving = soon ? m_moving + 1 : 0;
    if (m_encoder && m_quick && m_moving >= std::max(2, m_settings.expectedFrameRate / 2)) {
        drainEncoder(false);
    }
    // The same picture again (the last one held to the stop) in an encoder
    // that was emptied: it starts a new one with a key frame, which is coded
    // as finely as a refinement, or the movie would end coarser than it was.
    const FrameInfo* held = sample.attachments.empty() ? nullptr : &sample.attachments.front();
    const bool again =
        !m_encoder && m_pictureValid && held && held->changedArea && held->changedArea->isEmpty();
    if (!ensureEncoder()) {
        return;
    }
    refineLastPicture(pts);
    int stride = 0;
    const uint8_t* bgra = pixelsAtEncoderSize(*sample.pixels, stride);
    const FrameInfo* info = sample.attachments.empty() ? nullptr : &sample.attachments.front();
    if (m_pictureValid && bgra == sample.pixels->data() && info && info->changedArea) {
        // The frame still holds the previous picture: only what changed is
        // converted again.
        markChanged(info->changedArea);
        for (const QRect& r : *info->changedArea) {
            convertArea(bgra, stride, r);
        }
    } else {
        markChanged(std::nullopt);
        convertArea(bgra, stride, QRect(0, 0, m_width, m_height));
    }
    m_pictureValid = true;
    if (sendFrame(pts, again ? kRefineOffset : 0.0f, false, sample.keyFrame)) {
        m_hasSamples = true;
        m_refined = again;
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

void VideoEncoderInput::markChanged(const std::optional<QRegion>& area) {
    std::swap(m_changed, m_changedBefore);
    if (!area) {
        std::fill(m_changed.begin(), m_changed.end(), 1);
        return;
    }
    std::fill(m_changed.begin(), m_changed.end(), 0);
    const int columns = (m_width + 15) / 16;
    const int rows = (m_height + 15) / 16;
    for (const QRect& r : *area) {
        const QRect inside = r.intersected(QRect(0, 0, m_width, m_height));
        if (inside.isEmpty()) {
            continue;
        }
        // The chroma of a 2x2 block reaches one pixel further.
        const int x1 = std::min(columns - 1, (inside.right() + 1) / 16);
        const int y1 = std::min(rows - 1, (inside.bottom() + 1) / 16);
        for (int y = inside.top() / 16; y <= y1; ++y) {
            std::fill_n(m_changed.begin() + y * columns + inside.left() / 16,
                        x1 - inside.left() / 16 + 1, uint8_t(1));
        }
    }
}

bool VideoEncoderInput::ensureEncoder() {
    if (m_encoder) {
        return true;
    }
    try {
        auto encoder = std::make_unique<X264Encoder>(encoderSettings(!m_quick));
        if (encoder->parameterSets() != m_parameterSets && m_quick) {
            // Then the still stretches are encoded with look-ahead too.
            m_quickUsable = false;
            m_quick = false;
            encoder = std::make_unique<X264Encoder>(encoderSettings(true));
        }
        if (encoder->parameterSets() != m_parameterSets) {
            throw mediaError(QCoreApplication::translate(
                "VideoEncoderInput", "The video encoder changed its stream parameters."));
        }
        encoder->setSpeed(m_speed.speed());
        m_encoder = std::move(encoder);
        return true;
    } catch (const Error& e) {
        m_shared->fail(e);
        return false;
    }
}

bool VideoEncoderInput::sendFrame(int64_t pts, float quantiserOffset, bool copy, bool keyFrame) {
    X264Encoder::Picture picture;
    for (int i = 0; i < 3; ++i) {
        picture.planes[i] = m_frame->data[i];
        picture.strides[i] = m_frame->linesize[i];
    }
    picture.pts = pts;
    picture.quantiserOffset = quantiserOffset;
    picture.keyFrame = keyFrame;
    // A macroblock is left to x264's analysis in the frame that changed it
    // and in the next, where it may still sharpen what the change coded
    // coarsely; after that x264 may take it as it was.
    bool anyUnchanged = false;
    picture.unchanged.resize(m_changed.size());
    for (size_t i = 0; i < m_changed.size(); ++i) {
        picture.unchanged[i] = !m_changed[i] && !m_changedBefore[i];
        anyUnchanged |= picture.unchanged[i] != 0;
    }
    if (!anyUnchanged) {
        picture.unchanged.clear();
    }
    m_lastPts = pts;
    m_pending.push_back({std::chrono::steady_clock::now(), copy});
    if (!m_encoder->encode(std::move(picture), [this](AVPacket& p) { writePacket(p); })) {
        m_shared->fail(mediaError(
            QCoreApplication::translate("VideoEncoderInput", "Could not encode a screen frame"),
            AVERROR_EXTERNAL));
        return false;
    }
    m_shared->clock().observe(static_cast<double>(pts) / kTimeBase.den);
    return true;
}

// The frame still holds the last picture: x264 copies what it is given.
void VideoEncoderInput::refineLastPicture(std::optional<int64_t> nextPts) {
    if (!m_options.refineStillPictures || m_refined || m_lastPts == INT64_MIN) {
        return;
    }
    const int64_t at = m_lastPts + kRefineAfterFrames * m_frameTicks;
    // A picture replaced within a frame of that point was not still.
    if (nextPts && *nextPts < at + m_frameTicks) {
        return;
    }
    m_refined = true;
    if (!ensureEncoder()) {
        return;
    }
    // The whole picture is coded again, finer, not only what changed since
    // the last refinement: that left a still screen about 1.5 dB coarser.
    // The frame after it may leave alone what stayed.
    markChanged(QRegion());
    std::fill(m_changedBefore.begin(), m_changedBefore.end(), 1);
    sendFrame(at, kRefineOffset, true);
}

void VideoEncoderInput::writePacket(AVPacket& packet) {
    if (!m_pending.empty()) {
        m_pending.pop_front();
    }
    packet.duration = m_frameTicks;
    // Nothing lasts past the end of the session.
    if (auto end = sessionEndTicks();
        end && packet.pts != AV_NOPTS_VALUE && packet.pts + packet.duration > *end) {
        packet.duration = std::max<int64_t>(1, *end - packet.pts);
    }
    if (!m_shared->muxer().write(m_stream, &packet, kTimeBase)) {
        if (auto e = m_shared->muxer().error()) {
            m_shared->fail(*e);
        }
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

void VideoEncoderInput::drainEncoder(bool thenQuick) {
    if (!m_encoder) {
        return;
    }
    if (!m_encoder->flush([this](AVPacket& p) { writePacket(p); })) {
        m_shared->fail(mediaError(
            QCoreApplication::translate("VideoEncoderInput", "Could not encode a screen frame"),
            AVERROR_EXTERNAL));
    }
    m_pending.clear();
    // An emptied encoder takes no more frames; the next frame opens a new one.
    m_encoder.reset();
    m_quick = thenQuick && m_quickUsable && realTime();
    m_moving = 0;
}

} // namespace quillet::ffmpeg
