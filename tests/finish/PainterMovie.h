#pragma once

#include <QColor>
#include <QString>

namespace quillet::test {

// A screen movie made the way a recording makes it (our stream movie writer
// on the real FFmpeg file writer, a picture only when the screen changes,
// system audio and a microphone), of a painter that shows frame number n
// from n / 30 s on as a colour of its own, except that it holds frame
// `kHeldFrom` until `kHeldUntil` (a still screen: no frames in between). The
// system audio is silent until `kToneAt`, then a 1 kHz tone; the microphone
// is silent.
struct PainterMovie {
    static constexpr int kFps = 30;
    static constexpr int kHeldFrom = 100;
    static constexpr int kHeldUntil = 120;
    static constexpr double kToneAt = 3.0;

    // The frame number shown at `seconds`.
    static int numberAt(double seconds);
    static QColor colourOf(int number);
    // The number a decoded colour shows, -1 when it is none.
    static int numberOf(QColor colour);

    // Writes `seconds` of it at `path`, width x height; false (with a test
    // failure) when writing fails.
    static bool write(const QString& path, int width, int height, double seconds);
};

} // namespace quillet::test
