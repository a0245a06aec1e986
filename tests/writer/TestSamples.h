#pragma once

#include "base/Error.h"
#include "capture/FrameStatus.h"
#include "capture/SampleBuffer.h"

#include <QColor>
#include <cmath>
#include <memory>
#include <ostream>

namespace quillet {
inline void PrintTo(const Error& e, std::ostream* os) {
    *os << e.domain().toStdString() << " " << e.code() << " \"" << e.description().toStdString()
        << "\"";
}
inline void PrintTo(const MediaTime& t, std::ostream* os) {
    *os << t.value() << "/" << t.timescale() << " (" << t.seconds() << " s)";
}
} // namespace quillet

namespace quillet::test {

inline MediaTime hostTime(double seconds) {
    return MediaTime::fromSeconds(seconds, SampleBuffer::hostTimescale);
}

// A screen sample of one colour at host time `at`.
inline SampleBuffer screenFrame(double at, QColor colour, int width = 320, int height = 240,
                                FrameStatus status = FrameStatus::complete,
                                QRectF rect = QRectF(0, 0, 320, 240)) {
    SampleBuffer s;
    s.type = StreamOutputType::screen;
    s.presentationTime = hostTime(at);
    s.duration = MediaTime(1, 30);
    s.attachments.push_back(FrameInfo{static_cast<int>(status), rect});
    if (status == FrameStatus::complete) {
        auto pixels = std::make_shared<PixelBuffer>(width, height);
        for (int y = 0; y < height; ++y) {
            uint8_t* row = pixels->row(y);
            for (int x = 0; x < width; ++x) {
                row[4 * x + 0] = static_cast<uint8_t>(colour.blue());
                row[4 * x + 1] = static_cast<uint8_t>(colour.green());
                row[4 * x + 2] = static_cast<uint8_t>(colour.red());
                row[4 * x + 3] = 255;
            }
        }
        s.pixels = std::move(pixels);
    }
    return s;
}

inline SampleBuffer idleFrame(double at) {
    return screenFrame(at, Qt::black, 0, 0, FrameStatus::idle);
}

// `frames` frames of a sine at host time `at`; the phase follows the
// frame index from `firstFrame`, so consecutive runs join smoothly.
inline SampleBuffer tone(StreamOutputType type, double at, int frames, double frequency,
                         float amplitude, int channels = 2, int rate = 48000,
                         int64_t firstFrame = 0) {
    SampleBuffer s;
    s.type = type;
    s.presentationTime = hostTime(at);
    s.duration = MediaTime(frames, rate);
    auto audio = std::make_shared<AudioBuffer>();
    audio->sampleRate = rate;
    audio->channels = channels;
    audio->samples.resize(static_cast<size_t>(frames) * static_cast<size_t>(channels));
    for (int i = 0; i < frames; ++i) {
        float v = amplitude *
                  static_cast<float>(
                      std::sin(2 * M_PI * frequency * static_cast<double>(firstFrame + i) / rate));
        for (int c = 0; c < channels; ++c) {
            audio->samples[static_cast<size_t>(i * channels + c)] = v;
        }
    }
    s.audio = std::move(audio);
    return s;
}

} // namespace quillet::test
