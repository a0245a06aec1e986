#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace quillet::test {

// A screen movie made the way a recording makes it: our stream movie writer
// and the real FFmpeg file writer, fed with one-colour frames at their times
// (only when the picture changes) and, with `sound`, system audio and a
// microphone the whole time. Returns false (with a test failure) when
// writing fails.
struct ScreenFrame {
    double time;
    QColor colour;
};
// The two tones of a fixture's sound tracks; system sound is silent before
// `audioFrom` seconds.
struct FixtureSound {
    int audioHz = 440;
    float audioLevel = 0.25f;
    double audioFrom = 0;
    int microphoneHz = 880;
    float microphoneLevel = 0.2f;
};
bool recordScreen(const QString& path, int width, int height, int fps,
                  const std::vector<ScreenFrame>& frames, double seconds,
                  std::optional<FixtureSound> sound);
inline bool recordScreen(const QString& path, int width, int height, int fps,
                         const std::vector<ScreenFrame>& frames, double seconds, bool sound) {
    return recordScreen(path, width, height, fps, frames, seconds,
                        sound ? std::optional<FixtureSound>(FixtureSound{}) : std::nullopt);
}

// Runs the ffmpeg command line tool with these arguments; false (with a test
// failure) when it fails.
bool runFfmpeg(const QStringList& arguments);

// A decoded picture in its own planes, with its time.
struct Picture {
    double time = 0;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> y, u, v;

    // The mean colour of the 2 x 2 block at (x, y) (rounded down to even),
    // from BT.709 studio range.
    QColor colourAt(int x, int y) const;
};

// Every picture of the first video track, in presentation order.
std::vector<Picture> decodePictures(const QString& path);
// The picture shown at `time`: the last one that starts at or before it.
const Picture& pictureAt(const std::vector<Picture>& pictures, double time);

struct PacketInfo {
    int64_t pts, dts, duration;
    int size;
    bool operator==(const PacketInfo&) const = default;
};
// The packets of one track, in file order, with times in seconds x 1e6.
std::vector<PacketInfo> packetsOf(const QString& path, int stream);
// The movie's length in microseconds, as the container states it, and the
// end of each track (start plus duration, microseconds).
int64_t containerDuration(const QString& path);

bool near(QColor a, QColor b, int tolerance = 14);
std::string describe(QColor c);

} // namespace quillet::test
