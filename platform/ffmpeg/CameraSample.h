#pragma once

#include "FFmpegHandles.h"

#include <memory>

namespace quillet::ffmpeg {

// What a camera stream is: the device's own codec parameters (raw pictures
// or a compressed format such as MJPEG) and its frame rate. Made once per
// session start and shared, never changed.
struct CameraStreamInfo {
    CodecParametersPtr parameters;
    AVRational frameRate{30, 1};
};

// One picture of a camera session as it leaves the capture thread: the
// device's packet, the decoded picture when the session decoded it, and the
// host time at which the device took it. Shared by every consumer; none may
// change it.
struct CameraSample {
    std::shared_ptr<const AVPacket> packet;
    std::shared_ptr<const AVFrame> frame;
    std::shared_ptr<const CameraStreamInfo> stream;
    double hostTime = 0;
};

// Packets of these codecs go into clips as they are; the others are decoded
// and encoded to H.264.
bool storesCompressedPackets(AVCodecID codec);

inline std::shared_ptr<const AVPacket> sharePacket(PacketPtr packet) {
    return std::shared_ptr<const AVPacket>(packet.release(), PacketFree{});
}
inline std::shared_ptr<const AVFrame> shareFrame(FramePtr frame) {
    return std::shared_ptr<const AVFrame>(frame.release(), FrameFree{});
}

} // namespace quillet::ffmpeg
