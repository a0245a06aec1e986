#include "V4L2CameraSession.h"

#include "base/HostClock.h"
#include "platform/ffmpeg/CameraClipRecorder.h"
#include "platform/ffmpeg/CameraPreviewScaler.h"
#include "platform/ffmpeg/FFmpegError.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <optional>
#include <pthread.h>

namespace quillet::v4l2 {

namespace {

// How long the capture thread rests when the device has no new picture:
// short against a frame interval, long enough to cost nothing.
constexpr auto kPollInterval = std::chrono::milliseconds(3);

// The host time the device took each picture. V4L2 stamps buffers with
// CLOCK_MONOTONIC, our host clock. A source with a clock of its own (the
// synthetic camera counts from 0) is anchored to the host clock at its first
// picture, so its pictures keep their even spacing even when they arrive
// late; never later than their arrival.
class HostStamper {
public:
    double stamp(const AVPacket& packet, AVRational timeBase) {
        const double now = HostClock::now();
        if (packet.pts == AV_NOPTS_VALUE) {
            return now;
        }
        const double stamped = static_cast<double>(packet.pts) * av_q2d(timeBase);
        if (!m_offset) {
            const bool hostClock = stamped <= now + 0.05 && stamped >= now - 1.0;
            m_offset = hostClock ? 0.0 : now - stamped;
        }
        return std::min(stamped + *m_offset, now);
    }

private:
    std::optional<double> m_offset;
};

} // namespace

V4L2CameraSession::V4L2CameraSession(CaptureDevice device, std::function<CameraSource()> source,
                                     ffmpeg::CameraClipSettings clipSettings)
    : m_device(std::move(device))
    , m_source(std::move(source))
    , m_clipSettings(std::move(clipSettings)) {}

V4L2CameraSession::~V4L2CameraSession() {
    stopRunning();
}

void V4L2CameraSession::startRunning() {
    if (m_running) {
        return;
    }
    // A thread that ended by itself (the device failed) is done.
    if (m_thread.joinable()) {
        m_thread.join();
    }
    auto input = std::make_unique<CameraInput>(m_source());
    // A format nothing here can decode fails the start, not the thread.
    auto decoder = std::make_unique<CameraDecoder>(input->parameters());
    m_stopping = false;
    m_running = true;
    m_thread =
        std::thread([this, input = std::move(input), decoder = std::move(decoder)]() mutable {
            run(std::move(input), std::move(decoder));
        });
}

void V4L2CameraSession::stopRunning() {
    m_stopping = true;
    if (m_thread.joinable()) {
        m_thread.join();
    }
    m_running = false;
}

void V4L2CameraSession::setPreviewOutput(std::shared_ptr<CameraPreviewOutput> output) {
    std::lock_guard lock(m_mutex);
    m_preview = std::move(output);
}

std::shared_ptr<CameraClipOutput> V4L2CameraSession::makeClipOutput() {
    auto recorder = std::make_shared<ffmpeg::CameraClipRecorder>(m_clipSettings);
    std::lock_guard lock(m_mutex);
    std::erase_if(m_recorders, [](const auto& weak) { return weak.expired(); });
    m_recorders.push_back(recorder);
    return recorder;
}

std::vector<std::shared_ptr<ffmpeg::CameraClipRecorder>> V4L2CameraSession::liveRecorders() {
    std::vector<std::shared_ptr<ffmpeg::CameraClipRecorder>> live;
    std::lock_guard lock(m_mutex);
    for (const auto& weak : m_recorders) {
        if (auto recorder = weak.lock()) {
            live.push_back(std::move(recorder));
        }
    }
    return live;
}

void V4L2CameraSession::run(std::unique_ptr<CameraInput> input,
                            std::unique_ptr<CameraDecoder> decoder) {
    pthread_setname_np(pthread_self(), "quillet.camera");
    std::optional<Error> failure;
    // Whatever stops the pictures ends the clips with its reason.
    try {
        readPictures(*input, *decoder);
    } catch (...) {
        failure = Error::from(std::current_exception());
    }
    // Let the device go before anyone hears that it has.
    input.reset();
    m_running = false;
    for (const auto& recorder : liveRecorders()) {
        recorder->sourceEnded(failure);
    }
}

void V4L2CameraSession::readPictures(CameraInput& input, CameraDecoder& decoder) {
    auto stream = std::make_shared<ffmpeg::CameraStreamInfo>();
    stream->parameters.reset(avcodec_parameters_alloc());
    if (!stream->parameters) {
        throw ffmpeg::mediaError(
            QCoreApplication::translate("V4L2CameraSession", "Could not read the camera"),
            AVERROR(ENOMEM));
    }
    if (const int ret = avcodec_parameters_copy(stream->parameters.get(), &input.parameters());
        ret < 0) {
        throw ffmpeg::mediaError(
            QCoreApplication::translate("V4L2CameraSession", "Could not read the camera"), ret);
    }
    stream->frameRate = input.frameRate();
    const AVRational timeBase = input.timeBase();
    HostStamper stamper;
    ffmpeg::CameraPreviewScaler scaler;
    ffmpeg::PacketPtr packet = ffmpeg::makePacket();
    if (!packet) {
        throw ffmpeg::mediaError(
            QCoreApplication::translate("V4L2CameraSession", "Could not read the camera"),
            AVERROR(ENOMEM));
    }
    while (!m_stopping) {
        if (input.read(packet.get()) == CameraInput::Read::notYet) {
            std::this_thread::sleep_for(kPollInterval);
            continue;
        }
        ++m_pictures;
        ffmpeg::CameraSample sample;
        sample.hostTime = stamper.stamp(*packet, timeBase);
        sample.stream = stream;

        std::shared_ptr<CameraPreviewOutput> preview;
        {
            std::lock_guard lock(m_mutex);
            preview = m_preview;
        }
        const QSize previewSize = preview ? preview->previewPixelSize() : QSize();
        const auto recorders = liveRecorders();
        bool recordersNeedPictures = false;
        for (const auto& recorder : recorders) {
            recordersNeedPictures = recordersNeedPictures || recorder->wantsDecodedFrames(*stream);
        }
        ffmpeg::FramePtr frame;
        bool damaged = false;
        if (!previewSize.isEmpty() || recordersNeedPictures) {
            const int reduction = recordersNeedPictures
                                      ? 0
                                      : decoder.reductionFor(QSize(stream->parameters->width,
                                                                   stream->parameters->height),
                                                             previewSize);
            frame = decoder.decode(*packet, reduction);
            damaged = !frame;
            if (frame && !previewSize.isEmpty()) {
                if (auto pixels = scaler.scale(*frame, previewSize)) {
                    preview->didOutputPreviewFrame({std::move(pixels), sample.hostTime});
                }
            }
        }
        // A picture the decoder refused goes into no clip either.
        if (!damaged && !recorders.empty()) {
            sample.packet = ffmpeg::sharePacket(std::move(packet));
            if (recordersNeedPictures && frame) {
                sample.frame = ffmpeg::shareFrame(std::move(frame));
            }
            for (const auto& recorder : recorders) {
                recorder->offer(sample);
            }
            packet = ffmpeg::makePacket();
            if (!packet) {
                throw ffmpeg::mediaError(
                    QCoreApplication::translate("V4L2CameraSession", "Could not read the camera"),
                    AVERROR(ENOMEM));
            }
        } else {
            av_packet_unref(packet.get());
        }
    }
}

} // namespace quillet::v4l2
