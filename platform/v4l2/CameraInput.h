#pragma once

#include "base/Error.h"
#include "platform/ffmpeg/FFmpegHandles.h"

#include <QSize>
#include <string>
#include <utility>
#include <vector>

namespace quillet::v4l2 {

// What to open through libavdevice: its input format ("v4l2" for a device
// node, "lavfi" for the synthetic camera's filter graph), the node or the
// graph, and the input's options (size, rate, picture format).
struct CameraSource {
    std::string format;
    std::string url;
    std::vector<std::pair<std::string, std::string>> options;
};

// The camera error for a device that could not be opened or started
// (an AVERROR code): refused, busy or absent, as CameraErrorCode says.
Error cameraOpenError(int averror);

// An opened, streaming libavdevice input with one video stream. Reads never
// block for long: a V4L2 device is read without waiting, the synthetic
// camera waits at most one frame interval. Used on one thread at a time.
class CameraInput {
public:
    // Opens the device and starts it streaming. Throws a camera Error.
    explicit CameraInput(const CameraSource& source);

    const AVCodecParameters& parameters() const { return *m_format->streams[0]->codecpar; }
    AVRational timeBase() const { return m_format->streams[0]->time_base; }
    AVRational frameRate() const;

    enum class Read { picture, notYet };
    // The next picture into `packet`, or notYet when none has come. Throws
    // a camera Error (disconnected) when the device has stopped.
    Read read(AVPacket* packet);

private:
    ffmpeg::InputFormatPtr m_format;
};

// Decodes a camera's pictures, optionally at a fraction of their size where
// the codec can (MJPEG: 1/2, 1/4, 1/8) to spare the work a small picture
// does not need. Used on one thread.
class CameraDecoder {
public:
    explicit CameraDecoder(const AVCodecParameters& parameters);
    // The most the picture may be reduced (a power of two) so that it still
    // covers `size` after cropping to its aspect; 0 for full size.
    int reductionFor(QSize picture, QSize size) const;
    // The decoded picture, or null when this packet does not decode. Throws
    // only when no decoder exists for the camera's format.
    ffmpeg::FramePtr decode(const AVPacket& packet, int reduction);

private:
    void open(int reduction);

    ffmpeg::CodecParametersPtr m_parameters;
    ffmpeg::CodecContextPtr m_decoder;
    int m_reduction = -1;
    int m_maxReduction = 0;
};

} // namespace quillet::v4l2
