#pragma once

#include "CameraSample.h"
#include "FFmpegHandles.h"
#include "MovieMuxer.h"

#include <QSize>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillet::ffmpeg {

// How camera pictures that arrive uncompressed are encoded.
struct CameraClipSettings {
    // ultrafast without look-ahead on one thread: the only choice within
    // the camera's share of the CPU at 720p (see the camera benchmark); a
    // camera bubble is small in the movie, and pictures leave the encoder
    // at once, so a killed recording loses nothing to it.
    std::string preset = "ultrafast";
    std::string tune = "zerolatency";
    // More threads cost more than they save at this size.
    int threads = 1;
    // The average bit rate as bits per pixel of each frame: 0.07 is about
    // 1.9 Mbit/s at 1280x720 and 30 frames a second.
    double bitsPerPixel = 0.07;
    int keyFrameSeconds = 2;
};

// One camera clip file being written: a QuickTime movie with one video
// track whose time 0 is its first picture. MJPEG and H.264 pictures are
// stored as the device made them (H.264 from its first key frame on); other
// pictures are encoded to H.264 (yuv420p, at most 960 x 540: the largest
// the bubble is ever shown). Fragmented on disk while it is
// written (see MovieMuxer). Used from one thread at a time.
class CameraClipFile {
public:
    // Creates the file; throws Error.
    CameraClipFile(const QString& path, const CameraClipSettings& settings);
    ~CameraClipFile();
    CameraClipFile(const CameraClipFile&) = delete;
    CameraClipFile& operator=(const CameraClipFile&) = delete;

    // Writes one picture; false when it was skipped (before a stored H.264
    // stream's first key frame, or without the decoded picture the encoder
    // needs). Throws Error when the file cannot be written.
    bool write(const CameraSample& sample);
    // The host time of the first picture written.
    std::optional<double> firstHostTime() const { return m_first; }
    int64_t framesWritten() const { return m_frames; }

    // Empties the encoder and rewrites the file as an ordinary movie with
    // its index up front, whose last picture lasts until `endHostTime`.
    // Throws Error; the recorded file then stays as it is.
    void finish(double endHostTime);
    // Leaves what was written as it is: a fragmented movie that plays.
    void abandon();

private:
    enum class Mode { undecided, stored, encoded };

    bool writeStored(const CameraSample& sample, int64_t pts);
    bool writeEncoded(const CameraSample& sample, int64_t pts);
    void openEncoder(const AVFrame& frame, AVRational frameRate);
    const AVFrame* converted(const AVFrame& frame);
    static FramePtr takePicture(FramePtr reused, int width, int height);
    void sendToEncoder(const AVFrame* frame);
    void writePacket(AVPacket* packet);
    int64_t ptsOf(double hostTime);

    QString m_path;
    CameraClipSettings m_settings;
    std::unique_ptr<MovieMuxer> m_muxer;
    Mode m_mode = Mode::undecided;
    bool m_started = false;
    int m_stream = -1;
    std::optional<double> m_first;
    double m_last = 0;
    int64_t m_lastPts = INT64_MIN;
    int64_t m_frameTicks = 3000;
    int64_t m_frames = 0;

    CodecContextPtr m_encoder;
    SwsPtr m_scaler;
    AVPixelFormat m_scalerFormat = AV_PIX_FMT_NONE;
    bool m_scalerFullRange = false;
    FramePtr m_yuv;
    FramePtr m_unpacked;
    FramePtr m_sent;
    PacketPtr m_packet;
};

// The SPS and PPS of an H.264 access unit in Annex B form, and whether it
// holds an IDR picture (a clip may start there).
struct H264AccessUnit {
    std::vector<uint8_t> parameterSets;
    bool idr = false;
};
H264AccessUnit inspectH264(const uint8_t* data, int size);

} // namespace quillet::ffmpeg
