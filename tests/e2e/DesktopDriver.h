#pragma once

// Drives the headless desktop the way a user would (xdotool), plays sound
// into the default sink and reads recordings back with ffprobe and ffmpeg.

#include "support/WaitUntil.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QJsonObject>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace quillet::e2e {

using test::waitUntil;
// Lets the event loop run for a while (for things that take real time).
void spin(int ms);

struct ProcessResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};
// Runs a program without blocking the event loop.
ProcessResult run(const QString& program, const QStringList& arguments, int timeoutMs = 30000);

// A press and release of the left button at a screen point, held long enough
// for grabbing clients to see both.
void clickAt(QPoint point);
// Waits for Quillet's save dialog and answers it from the keyboard.
bool answerSaveDialog(const QString& name, int timeoutMs = 10000);

// ffprobe's view of a movie: {"streams": [...], "format": {...}}.
QJsonObject probe(const QString& path);
// The first stream of that type ("video", "audio").
QJsonObject firstStream(const QJsonObject& probed, const QString& type);

// Mean luma (0..255) of a rectangle of every decoded frame, with its time.
struct FrameLevel {
    double time = 0;
    double luma = 0;
};
std::vector<FrameLevel> frameLevels(const QString& path, const QRect& area);

// The colour of one pixel of the frame shown at `seconds`; invalid when the
// movie cannot be decoded there.
QColor pixelAt(const QString& path, double seconds, QPoint point);
// The whole frame shown at `seconds`; null when it cannot be decoded there.
QImage frameAt(const QString& path, double seconds);
// The movie's last picture, whatever its video ends at: a busy machine drops
// frames, so the container's duration can run past the last one.
QImage lastFrame(const QString& path);
// The frame shown at `seconds`, or the last one when the movie ends before:
// a busy machine starts a short recording late, and what a test looks for
// stays on screen to the end.
QImage frameAtOrLast(const QString& path, double seconds);
// The centre of the pixels in `area` that are red enough (a pen mark, the
// indicator's dot), or none.
std::optional<QPointF> redCentre(const QImage& image, const QRect& area);

// The first audio track decoded to 48 kHz mono float, and the time of its
// first sample on the movie's time line.
struct DecodedAudio {
    double start = 0;
    std::vector<float> samples;
};
DecodedAudio decodeAudio(const QString& path);

// A borderless window that never takes focus, painted in one colour.
class ColourWindow : public QWidget {
public:
    ColourWindow(QRect geometry, QColor colour);
    // Repaints at once and pushes the pixels to the X server.
    void paintNow(QColor colour);
    // Fills with fresh noise (for recordings that must be large).
    void paintNoise();
    // Shows the window and waits until the X server has it on screen.
    bool showAndWait();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor m_colour;
    bool m_noise = false;
};

// A low-latency playback stream into the default sink, silent until a tone is
// scheduled. It knows when each written sample will be heard, so a tone
// starts at a chosen host time.
class TonePlayer {
public:
    TonePlayer();
    ~TonePlayer();
    bool ok() const { return m_ok; }
    // A new stream stalls for a while before the sink takes its samples at
    // the real rate; until then no time it reports can be trusted.
    bool steady() const { return m_steady; }
    // A 0.5-amplitude sine from `hostTime` for `seconds`.
    void playAt(double hostTime, double seconds, double frequency = 1000);

private:
    void loop();
    struct Stream;
    std::unique_ptr<Stream> m_stream;
    std::atomic<double> m_toneStart{-1};
    std::atomic<double> m_toneEnd{-1};
    std::atomic<double> m_frequency{1000};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_steady{false};
    bool m_ok = false;
    std::thread m_thread;
};

} // namespace quillet::e2e
