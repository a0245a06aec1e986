#pragma once

#include "EncoderInput.h"
#include "EncoderSpeed.h"
#include "FFmpegHandles.h"
#include "FFmpegWriterOptions.h"
#include "X264Encoder.h"

#include <QRect>
#include <QRegion>
#include <chrono>
#include <deque>
#include <optional>
#include <vector>

namespace quillet::ffmpeg {

// The H.264 track: BGRA frames converted to BT.709 YUV 4:2:0 and encoded by
// libx264 at their own capture times (a variable frame rate: frames that were
// never delivered are never encoded). A frame that tells where it changed
// has only that part converted again, and x264 is told which macroblocks
// stayed as they were.
//
// Real-time input is never held long in the encoder. While the screen moves,
// the encoder looks ahead over the preset's frames; once it has been still
// for a moment that encoder is emptied, and the changes that follow (a
// clock, typing) go to one that looks nowhere ahead and gives every picture
// out at once, until the screen moves for a while again. Both write the same
// parameter sets, so the track stays one stream; each begins with a key
// frame. When frames wait for the encoder, it leaves out more and more of
// its analysis (EncoderSpeed) before any frame has to be dropped.
//
// Other input (an export) is encoded with the whole look-ahead and the
// preset's full analysis. The encoder runs on the input's own thread.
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

    X264Settings encoderSettings(bool lookAhead) const;
    void encode(const SampleBuffer& sample);
    bool ensureEncoder();
    bool sendFrame(int64_t pts, float quantiserOffset, bool copy, bool keyFrame = false);
    void refineLastPicture(std::optional<int64_t> nextPts);
    void convertArea(const uint8_t* bgra, int stride, const QRect& area);
    void markChanged(const std::optional<QRegion>& area);
    std::optional<int64_t> sessionEndTicks() const;
    // Empties the encoder; the next frame opens one, without look-ahead
    // when `thenQuick` (and it works).
    void drainEncoder(bool thenQuick);
    void writePacket(AVPacket& packet);
    const uint8_t* pixelsAtEncoderSize(const PixelBuffer& pixels, int& stride);
    std::chrono::steady_clock::time_point nextDeadline() const;

    VideoSettings m_settings;
    FFmpegWriterOptions m_options;
    int m_width = 0;
    int m_height = 0;
    int64_t m_frameTicks = 0;
    int m_stream = -1;
    std::unique_ptr<X264Encoder> m_encoder;
    // The parameter sets of the track, which every later encoder must write.
    std::vector<uint8_t> m_parameterSets;
    // The next encoder looks nowhere ahead (the screen has been still).
    bool m_quick = false;
    // An encoder without look-ahead writes the track's parameter sets.
    bool m_quickUsable = true;
    // Frames in a row that came within two intervals of the one before.
    int m_moving = 0;
    EncoderSpeed m_speed;
    FramePtr m_frame;
    std::vector<uint8_t> m_scaled;
    int64_t m_lastPts = INT64_MIN;
    // m_frame holds the whole of the last picture appended.
    bool m_pictureValid = false;
    // The last picture has had its still-screen refinement (or none is due).
    bool m_refined = true;
    // Per macroblock: changed in the last frame, and in the one before.
    std::vector<uint8_t> m_changed;
    std::vector<uint8_t> m_changedBefore;
    // For each frame still inside the encoder: when it was handed over, and
    // whether it is a copy of a picture already given out.
    struct Pending {
        std::chrono::steady_clock::time_point at;
        bool copy = false;
    };
    std::deque<Pending> m_pending;
    std::chrono::steady_clock::time_point m_lastFrameAt;
};

} // namespace quillet::ffmpeg
