#include "base/Error.h"
#include "capture/AudioBuffer.h"
#include "platform/ffmpeg/AudioTimeline.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>

using namespace quillet;
using namespace quillet::ffmpeg;

namespace {

// Keeps only where loud samples landed and how much was written.
struct MarkerSink : AudioSink {
    int64_t written = 0;
    std::vector<int64_t> markers;
    void write(const float* const* planes, int frames) override {
        for (int i = 0; i < frames; ++i) {
            if (std::abs(planes[0][i]) > 0.3f &&
                (markers.empty() || written + i - markers.back() > 4800)) {
                markers.push_back(written + i);
            }
        }
        written += frames;
    }
    void writeSilence(int64_t frames) override { written += frames; }
};

// A device whose clock runs at `deviceRate` frames per host second while it
// claims 48 kHz: runs of 480 frames, stamped with their host time (with the
// sound server's jitter), a click at every whole `markEvery` host seconds.
struct DriftingDevice {
    double deviceRate;
    double markEvery;
    std::mt19937 random{7};
    int64_t frame = 0;

    std::pair<double, AudioBuffer> next() {
        AudioBuffer b;
        b.sampleRate = 48000;
        b.channels = 1;
        b.samples.assign(480, 0.0f);
        const double start = static_cast<double>(frame) / deviceRate;
        for (int i = 0; i < 480; ++i) {
            double t = static_cast<double>(frame + i) / deviceRate;
            double prev = static_cast<double>(frame + i - 1) / deviceRate;
            if (std::floor(t / markEvery) != std::floor(prev / markEvery)) {
                b.samples[static_cast<size_t>(i)] = 0.9f;
            }
        }
        frame += 480;
        std::uniform_real_distribution<double> jitter(-0.002, 0.002);
        return {start + jitter(random), std::move(b)};
    }
};

TEST(AudioTimeline, FollowsASoundCardClockThatRunsFastForAnHour) {
    // 48,048 frames per host second: uncorrected, the sound would run 3.6 s
    // ahead after an hour.
    DriftingDevice device{48048.0, 600.0};
    AudioTimeline timeline(48000, 1);
    MarkerSink sink;
    double worst = 0;
    const double hour = 3600.0;
    while (true) {
        auto [at, audio] = device.next();
        if (at > hour + 1) {
            break;
        }
        // Where this run's first frame lands, against its host time.
        if (at > 30) {
            worst = std::max(worst, std::abs(static_cast<double>(timeline.end()) / 48000 -
                                             (static_cast<double>(device.frame - 480) / 48048)));
        }
        timeline.append(at, audio, sink);
    }
    EXPECT_LT(worst, 1.0 / 60) << "within one frame at 60 fps";
    // The clicks, every ten minutes of host time, are where the host clock
    // says they were.
    ASSERT_EQ(sink.markers.size(), 6u);
    for (size_t i = 0; i < sink.markers.size(); ++i) {
        double landed = static_cast<double>(sink.markers[i]) / 48000;
        EXPECT_NEAR(landed, 600.0 * static_cast<double>(i + 1), 1.0 / 60) << i;
    }
}

TEST(AudioTimeline, FillsGapsAndDropsOverlaps) {
    AudioTimeline timeline(48000, 2);
    MarkerSink sink;
    AudioBuffer run;
    run.sampleRate = 48000;
    run.channels = 2;
    run.samples.assign(960, 0.0f);
    run.samples[0] = run.samples[1] = 1.0f;
    // The first run starts at 0.5 s: half a second of silence before it.
    timeline.append(0.5, run, sink);
    EXPECT_EQ(timeline.end(), 24000 + 480);
    // Three seconds later: the gap becomes silence and the click lands at 3.5 s.
    timeline.append(3.5, run, sink);
    // A run timed inside what is written keeps only its new part.
    AudioBuffer quiet = run;
    quiet.samples[0] = quiet.samples[1] = 0.0f;
    timeline.append(3.2, quiet, sink);
    timeline.finish(sink);
    ASSERT_EQ(sink.markers.size(), 2u);
    EXPECT_NEAR(static_cast<double>(sink.markers[0]), 24000, 20);
    EXPECT_NEAR(static_cast<double>(sink.markers[1]), 3.5 * 48000, 20);
    EXPECT_EQ(sink.written, static_cast<int64_t>(3.5 * 48000) + 480);
}

// Sound the resampler refuses is an error that names it, never a track that
// quietly stays silent.
TEST(AudioTimeline, SoundItCannotConvertIsAnError) {
    AudioTimeline timeline(48000, 2);
    MarkerSink sink;
    AudioBuffer odd;
    odd.sampleRate = 48000;
    odd.channels = 65;
    odd.samples.assign(65 * 480, 0.1f);
    try {
        timeline.append(0.0, odd, sink);
        FAIL() << "converted";
    } catch (const Error& e) {
        EXPECT_TRUE(e.description().startsWith(QStringLiteral(
            "Could not convert the sound (48000 Hz, 65 channels) for the recording")))
            << e.description().toStdString();
    }
    EXPECT_EQ(sink.written, 0);
}

} // namespace
