#pragma once

#include "FFmpegHandles.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct x264_t;

namespace quillet::ffmpeg {

// What an H.264 stream of libx264 is made with. Every encoder made from the
// same settings writes the same sequence and picture parameter sets, whatever
// its `lookAhead`, so one stream can pass from one encoder to the next at a
// key frame.
struct X264Settings {
    int width = 0;
    int height = 0;
    int frameRate = 30;
    // The unit of the picture times given to encode().
    AVRational timeBase{1, 90000};
    int64_t bitRate = 0;
    int keyFrameInterval = 60;
    std::string preset = "veryfast";
    std::string tune;
    int threads = 1;
    bool slicedThreads = true;
    // Macroblock-tree rate control over the preset's look-ahead. Off, a
    // picture comes out one picture after it went in.
    bool lookAhead = true;
    // Pictures may tell which macroblocks did not change (encode()).
    bool unchangedHints = false;
};

// One libx264 encoder, driven through x264's own interface: unlike
// libavcodec's wrapper it lets the analysis be made faster and slower while
// the stream runs, and takes the macroblocks a picture left alone. Packets
// come out in Annex B form, the encoder's version note in front of its first
// one. Used by one thread at a time.
class X264Encoder {
public:
    // Throws Error when x264 refuses the settings.
    explicit X264Encoder(const X264Settings& settings);
    ~X264Encoder();
    X264Encoder(const X264Encoder&) = delete;
    X264Encoder& operator=(const X264Encoder&) = delete;

    // The sequence and picture parameter sets, Annex B.
    const std::vector<uint8_t>& parameterSets() const { return m_parameterSets; }
    // The stream as a muxer's track wants it described.
    CodecParametersPtr describe() const;

    struct Picture {
        const uint8_t* planes[3] = {};
        int strides[3] = {};
        int64_t pts = 0;
        // Added to every macroblock's quantiser (negative: finer).
        float quantiserOffset = 0;
        // Coded as a keyframe, as the first picture after a pause is.
        bool keyFrame = false;
        // With unchangedHints: one byte a macroblock in raster order, not
        // zero where the macroblock shows what the picture before showed,
        // or empty when that is not known.
        std::vector<uint8_t> unchanged;
    };
    using PacketSink = std::function<void(AVPacket&)>;

    // Encodes the picture (copied before this returns); whatever packets
    // come out go to `sink`. False when x264 failed.
    bool encode(Picture picture, const PacketSink& sink);
    // Encodes what the encoder still holds; it takes no picture after that.
    bool flush(const PacketSink& sink);
    // Pictures taken and not yet out.
    int delayed() const;
    int macroblockColumns() const { return (m_width + 15) / 16; }
    int macroblockRows() const { return (m_height + 15) / 16; }

    // How much of the analysis is left out, from 0 (the preset) to
    // fastestSpeed(); from the next picture encoded. False when the encoder
    // cannot slow down again: from the fastest speed only a new encoder
    // comes back.
    static constexpr int fastestSpeed() { return 4; }
    bool setSpeed(int speed);
    int speed() const { return m_speed; }

private:
    struct Analysis;
    struct Close {
        void operator()(x264_t* encoder) const;
    };
    bool handOut(int bytes, const void* nals, const void* out, const PacketSink& sink);

    // Unchanged-macroblock flags of the latest pictures, which the encoder
    // may still read; they go after it.
    std::deque<std::unique_ptr<uint8_t[]>> m_hints;
    std::unique_ptr<x264_t, Close> m_encoder;
    int m_width = 0;
    int m_height = 0;
    int64_t m_bitRate = 0;
    int m_speed = 0;
    // The analysis at speed 0, as the preset made it.
    std::unique_ptr<const Analysis> m_preset;
    std::vector<uint8_t> m_parameterSets;
    // x264's version note, put in front of the first packet.
    std::vector<uint8_t> m_note;
    PacketPtr m_packet;
};

} // namespace quillet::ffmpeg
