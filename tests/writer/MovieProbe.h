#pragma once

#include <QColor>
#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace quillet::test {

// What FFmpeg reads back from a movie, for checking recordings by decoding
// them rather than trusting the writer.
struct ProbedStream {
    int index = 0;
    std::string type; // "video" or "audio"
    std::string codec;
    std::string profile;
    std::string pixelFormat;
    std::string colorSpace, colorPrimaries, colorTransfer, colorRange;
    int width = 0, height = 0;
    int sampleRate = 0, channels = 0;
    bool isDefault = false;
    std::string handler;
    int64_t packets = 0;
    int64_t keyPackets = 0;
    // Largest number of packets from one key frame to the next.
    int64_t longestKeyInterval = 0;
};

struct DecodedFrame {
    double time = 0;
    // Mean colour of the frame's centre 16x16 block, from BT.709 YUV.
    QColor centre;
    // The encoder made it a keyframe (decodable on its own).
    bool keyFrame = false;
};

// One track's header as the file stores it.
struct TrackHeader {
    bool enabled = false;
    int alternateGroup = 0;
};

struct MovieProbe {
    static std::vector<ProbedStream> streams(const QString& path);
    static std::vector<DecodedFrame> videoFrames(const QString& path);
    // The audio stream decoded at its rate, averaged to one channel, sample
    // 0 at media time 0.
    static std::vector<float> audio(const QString& path, int streamIndex, int* rate = nullptr);
    static double duration(const QString& path);
    // Top-level box types in file order ("ftyp", "moov", "mdat", "moof"...).
    static std::vector<std::string> topLevelBoxes(const QString& path);
    // tkhd of every track in file order.
    static std::vector<TrackHeader> trackHeaders(const QString& path);
    // x264's settings text from the first video packet.
    static std::string encoderSettings(const QString& path);
};

// Root mean square of samples [from, to) seconds.
double rms(const std::vector<float>& samples, int rate, double from, double to);
// Energy at one frequency (Goertzel), normalised like an amplitude.
double toneLevel(const std::vector<float>& samples, int rate, double from, double to,
                 double frequency);

} // namespace quillet::test
