#pragma once

#include "EncoderInput.h"
#include "FFmpegHandles.h"
#include "FFmpegWriterOptions.h"

#include <QRect>
#include <chrono>
#include <deque>
#include <optional>
#include <vector>

namespace quillet::ffmpeg {

// The H.264 track: BGRA frames converted to BT.709 YUV 4:2:0 and encoded by
// libx264 at their own capture times (a variable frame rate: frames that were
// never delivered are never encoded). A frame that tells where it changed
// has only that part converted again. Real-time input is never held long in
// the encoder; other input (an export) is encoded with the whole look-ahead.
class VideoEncoderInput final : public EncoderInput {
public:
    VideoEncoderInput(std::shared_ptr<WriterShared> shared, const VideoSettings& settings,
                      const FFmpegWriterOptions& options);
    ~VideoEncoderInput() override;

    bool settingsUsable() const;
    void open() override;
    int stream() const { return m_stream; }
    AVRational timeBase() const { return kTimeBase; }
    // The packet duration of a frame, in timeBase().
    int64_t frameTicks() const { return m_frameTicks; }

    static constexpr AVRational kTimeBase{1, 90000};

private:
    QString problemWith(const SampleBuffer& sample) const override;
    void run() override;

    CodecContextPtr openEncoder() const;
    void encode(const SampleBuffer& sample);
    bool ensureEncoder();
    bool sendFrame(int64_t pts);
    void refineLastPicture(int64_t nextPts);
    void convertArea(const uint8_t* bgra, int stride, const QRect& area);
    std::optional<int64_t> sessionEndTicks() const;
    void drainEncoder();
    void receivePackets();
    const uint8_t* pixelsAtEncoderSize(const PixelBuffer& pixels, int& stride);

    VideoSettings m_settings;
    FFmpegWriterOptions m_options;
    int m_width = 0;
    int m_height = 0;
    int64_t m_frameTicks = 0;
    int m_stream = -1;
    CodecContextPtr m_encoder;
    FramePtr m_frame;
    PacketPtr m_packet;
    std::vector<uint8_t> m_scaled;
    int64_t m_lastPts = INT64_MIN;
    // m_frame holds the whole of the last picture appended.
    bool m_pictureValid = false;
    // The last picture has had its still-screen refinement (or none is due).
    bool m_refined = true;
    // When each frame still inside the encoder was handed to it.
    std::deque<std::chrono::steady_clock::time_point> m_pending;
    std::chrono::steady_clock::time_point m_lastFrameAt;
};

} // namespace quillet::ffmpeg
