#include "MovieProbe.h"
#include "TestSamples.h"
#include "capture/StreamMovieWriter.h"
#include "platform/ffmpeg/FFmpegMedia.h"
#include "platform/ffmpeg/FFmpegMovieFileWriter.h"
#include "support/InputKeepingWriter.h"
#include "support/RunTask.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace quillet;
using namespace quillet::test;

namespace {

// Records through the real FFmpeg writer with a host clock the test sets, so
// frame times are taken as host times without sleeping.
struct Recording : ::testing::Test {
    QTemporaryDir dir;
    QString path;
    std::atomic<double> clock{100.0};
    std::vector<double> starts;
    std::vector<Error> failures;
    std::shared_ptr<StreamMovieWriter> writer;
    InputKeepingWriter* file = nullptr;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("Screen.mp4"));
    }

    void start(int width = 320, int height = 240, int fps = 30,
               ffmpeg::FFmpegWriterOptions options = {}) {
        writer = StreamMovieWriter::create(
            path, width, height, fps, {},
            [this](StreamMovieWriter*, double h) { starts.push_back(h); },
            [this](StreamMovieWriter*, const Error& e) { failures.push_back(e); },
            [this, options](const QString& p) {
                auto w = std::make_unique<InputKeepingWriter>(
                    std::make_unique<ffmpeg::FFmpegMovieFileWriter>(p, options));
                file = w.get();
                return w;
            },
            [this] { return clock.load(); });
    }

    void feed(const SampleBuffer& s) {
        writer->queue().sync([&] { writer->consume(s, s.type); });
    }

    void feedWhenReady(const SampleBuffer& s) {
        size_t index = s.type == StreamOutputType::screen  ? 0
                       : s.type == StreamOutputType::audio ? 1
                                                           : 2;
        while (!file->inputs[index]->isReadyForMoreMediaData()) {
            std::this_thread::yield();
        }
        feed(s);
    }
};

// Colours chosen far apart; the decoded centre must be within this of them.
bool near(QColor a, QColor b, int tolerance = 12) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

std::string describe(QColor c) {
    return std::to_string(c.red()) + "," + std::to_string(c.green()) + "," +
           std::to_string(c.blue());
}

// Exact frame lists: without the extra encode that sharpens a still picture.
ffmpeg::FFmpegWriterOptions unrefined() {
    ffmpeg::FFmpegWriterOptions options;
    options.refineStillPictures = false;
    return options;
}

TEST_F(Recording, StartsAtTheFirstCompleteFrameAndKeepsEveryFrameAtItsSlot) {
    start(320, 240, 30, unrefined());
    // Before the movie starts: frames still starting up, and loud low sound.
    feed(screenFrame(99.90, Qt::white, 320, 240, FrameStatus::started));
    feed(tone(StreamOutputType::audio, 99.95, 2400, 300, 0.9f, 2));
    const std::vector<std::pair<double, QColor>> frames = {
        {100.00, QColor(220, 30, 30)},
        {100.50, QColor(30, 200, 40)},
        {101.25, QColor(40, 50, 210)},
        {102.00, QColor(230, 220, 40)},
    };
    double t = 100.0;
    size_t next = 0;
    int64_t first = 0;
    // Sound and pictures arrive interleaved, as from a stream; idle frames
    // in between are never written.
    for (; t < 103.0 - 1e-9; t += 0.01, first += 480) {
        if (next < frames.size() && frames[next].first <= t + 1e-9) {
            // The second frame comes at another size and is scaled.
            int w = next == 1 ? 640 : 320;
            int h = next == 1 ? 480 : 240;
            feedWhenReady(screenFrame(frames[next].first, frames[next].second, w, h));
            ++next;
        } else if (static_cast<int>(std::lround(t * 100)) % 3 == 0) {
            feed(idleFrame(t));
        }
        feedWhenReady(tone(StreamOutputType::audio, t, 480, 440, 0.25f, 2, 48000, first));
    }
    runTask(writer->finish(103.0));
    ASSERT_TRUE(failures.empty()) << failures[0].description().toStdString();
    ASSERT_EQ(starts, (std::vector<double>{100.0}));

    auto streams = MovieProbe::streams(path);
    ASSERT_EQ(streams.size(), 2u) << "the microphone never spoke, so it has no track";
    const ProbedStream& v = streams[0];
    EXPECT_EQ(v.type, "video");
    EXPECT_EQ(v.codec, "h264");
    EXPECT_EQ(v.profile, "High");
    EXPECT_EQ(v.pixelFormat, "yuv420p");
    EXPECT_EQ(v.width, 320);
    EXPECT_EQ(v.height, 240);
    EXPECT_EQ(v.colorSpace, "bt709");
    EXPECT_EQ(v.colorPrimaries, "bt709");
    EXPECT_EQ(v.colorTransfer, "bt709");
    EXPECT_EQ(v.colorRange, "tv");
    EXPECT_TRUE(v.isDefault);
    const ProbedStream& a = streams[1];
    EXPECT_EQ(a.type, "audio");
    EXPECT_EQ(a.codec, "aac");
    EXPECT_EQ(a.sampleRate, 48000);
    EXPECT_EQ(a.channels, 2);
    EXPECT_TRUE(a.isDefault);
    EXPECT_EQ(a.handler, "System audio");

    std::string settings = MovieProbe::encoderSettings(path);
    EXPECT_NE(settings.find("bitrate=8000 "), std::string::npos) << settings;
    EXPECT_NE(settings.find("keyint=60 "), std::string::npos) << settings;
    EXPECT_NE(settings.find("bframes=0 "), std::string::npos) << settings;

    auto decoded = MovieProbe::videoFrames(path);
    ASSERT_EQ(decoded.size(), 5u) << "four frames and the last one held until the stop";
    // 1.25 s lies between two frame slots and counts for the nearest, the
    // 38th: a movie's times keep to its frame grid.
    const double expectedTimes[] = {0.0, 0.5, 38.0 / 30, 2.0, 3.0 - 1.0 / 30};
    const QColor expectedColours[] = {frames[0].second, frames[1].second, frames[2].second,
                                      frames[3].second, frames[3].second};
    for (size_t i = 0; i < decoded.size(); ++i) {
        EXPECT_NEAR(decoded[i].time, expectedTimes[i], 1.0 / 90000) << i;
        EXPECT_TRUE(near(decoded[i].centre, expectedColours[i]))
            << i << ": " << describe(decoded[i].centre);
    }
    EXPECT_NEAR(MovieProbe::duration(path), 3.0, 0.03);
    EXPECT_NEAR(ffmpeg::movieDuration(path), 3.0, 0.03);

    int rate = 0;
    auto sound = MovieProbe::audio(path, 1, &rate);
    // The loud 300 Hz sound from before the first frame is gone; the 440 Hz
    // tone starts at once.
    EXPECT_LT(toneLevel(sound, rate, 0.0, 0.2, 300), 0.01);
    EXPECT_NEAR(toneLevel(sound, rate, 0.02, 0.2, 440), 0.25, 0.02);
    EXPECT_NEAR(toneLevel(sound, rate, 0.5, 2.9, 440), 0.25, 0.02);

    // An ordinary MPEG-4 with its index in front.
    auto boxes = MovieProbe::topLevelBoxes(path);
    auto moov = std::find(boxes.begin(), boxes.end(), "moov");
    auto mdat = std::find(boxes.begin(), boxes.end(), "mdat");
    EXPECT_TRUE(moov < mdat);
    EXPECT_EQ(std::find(boxes.begin(), boxes.end(), "moof"), boxes.end());
    EXPECT_FALSE(QFile::exists(path + ".finishing"));
}

TEST_F(Recording, AStillScreenLastsUntilTheStopShowingTheLastFrame) {
    clock = 0.0;
    start();
    for (int i = 0; i < 30; ++i) {
        feedWhenReady(screenFrame(i / 30.0, QColor(8 * i, 255 - 8 * i, 100)));
    }
    // Twenty still seconds: the stream delivers only idle frames.
    for (double t = 1.0; t < 21.0; t += 0.5) {
        feed(idleFrame(t));
    }
    runTask(writer->finish(21.0));
    auto decoded = MovieProbe::videoFrames(path);
    // The thirty frames, the still picture sharpened two frames after it
    // appeared, and the same picture held until the stop.
    ASSERT_EQ(decoded.size(), 32u);
    const QColor last(8 * 29, 255 - 8 * 29, 100);
    EXPECT_NEAR(decoded[30].time, 31.0 / 30, 1e-4);
    EXPECT_TRUE(near(decoded[30].centre, last)) << describe(decoded[30].centre);
    EXPECT_NEAR(decoded.back().time, 21.0 - 1.0 / 30, 1e-4);
    EXPECT_TRUE(near(decoded.back().centre, last)) << describe(decoded.back().centre);
    EXPECT_NEAR(MovieProbe::duration(path), 21.0, 0.01);
    auto keys = MovieProbe::streams(path)[0];
    EXPECT_LE(keys.longestKeyInterval, 60);
}

// Fragments are cut by the clock, wherever the frames happen to be; a pause in
// the picture that spans a cut must not pull the next frame earlier.
TEST_F(Recording, FramesKeepTheirTimesAcrossFragments) {
    clock = 0.0;
    ffmpeg::FFmpegWriterOptions everyFrame = unrefined();
    everyFrame.fragmentEveryFrame = true;
    start(320, 240, 30, everyFrame);
    const std::vector<double> times = {0.0, 1.0 / 30, 2.0, 2.5};
    for (double t : times) {
        feedWhenReady(screenFrame(t, QColor(200, 40, 40)));
    }
    runTask(writer->finish(3.0));
    auto decoded = MovieProbe::videoFrames(path);
    ASSERT_EQ(decoded.size(), times.size() + 1);
    for (size_t i = 0; i < times.size(); ++i) {
        EXPECT_NEAR(decoded[i].time, times[i], 1e-3) << "frame " << i;
    }
    EXPECT_NEAR(decoded.back().time, 3.0 - 1.0 / 30, 1e-3);
}

TEST_F(Recording, AStopBeforeAnyCompleteFrameLeavesNoFile) {
    start();
    feed(screenFrame(100.0, Qt::red, 320, 240, FrameStatus::started));
    feed(tone(StreamOutputType::audio, 100.0, 480, 440, 0.5f, 2));
    try {
        runTask(writer->finish(101.0));
        FAIL() << "finished";
    } catch (const Error& e) {
        EXPECT_EQ(e.description(), QStringLiteral("The recording contains no video frames."));
        EXPECT_EQ(e.domain(), QStringLiteral("VeskMovieWriter"));
    }
    writer.reset();
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(Recording, GapsStaySilentAndBothInputsAreHeardInTheDefaultTrack) {
    start();
    // System audio: 440 Hz for 2 s, nothing for 3 s (the input switched
    // off), then 880 Hz from 5 s. Microphone: 1000 Hz for 1 s, off, and a
    // 600 Hz word from 3 s to 4 s.
    int64_t sys = 0, mic = 0;
    for (int step = 0; step < 700; ++step) {
        double t = 100.0 + step * 0.01;
        double m = step * 0.01;
        if (step % 10 == 0) {
            feedWhenReady(screenFrame(t, QColor(step % 256, 80, 160)));
        }
        if (m < 2.0 - 1e-9) {
            feedWhenReady(tone(StreamOutputType::audio, t, 480, 440, 0.3f, 2, 48000, sys));
        } else if (m >= 5.0 - 1e-9) {
            feedWhenReady(tone(StreamOutputType::audio, t, 480, 880, 0.3f, 2, 48000, sys));
        }
        sys += 480;
        if (m < 1.0 - 1e-9 || (m >= 3.0 - 1e-9 && m < 4.0 - 1e-9)) {
            // The microphone delivers 44.1 kHz stereo; the track is 48 kHz mono.
            feedWhenReady(tone(StreamOutputType::microphone, t, 441, m < 1.0 ? 1000 : 600, 0.3f, 2,
                               44100, mic));
        }
        mic += 441;
    }
    runTask(writer->finish(107.0));

    auto streams = MovieProbe::streams(path);
    ASSERT_EQ(streams.size(), 4u);
    EXPECT_EQ(streams[1].handler, "System audio and microphone");
    EXPECT_EQ(streams[2].handler, "System audio");
    EXPECT_EQ(streams[3].handler, "Microphone");
    EXPECT_EQ(streams[3].channels, 1);
    // Players that play one track take the default: the mix.
    EXPECT_TRUE(streams[1].isDefault);
    EXPECT_FALSE(streams[2].isDefault);
    EXPECT_FALSE(streams[3].isDefault);
    // Editors find the separate tracks, alternatives of the mix.
    auto headers = MovieProbe::trackHeaders(path);
    ASSERT_EQ(headers.size(), 4u);
    EXPECT_TRUE(headers[1].enabled);
    EXPECT_FALSE(headers[2].enabled);
    EXPECT_FALSE(headers[3].enabled);
    EXPECT_NE(headers[1].alternateGroup, 0);
    EXPECT_EQ(headers[1].alternateGroup, headers[2].alternateGroup);
    EXPECT_EQ(headers[1].alternateGroup, headers[3].alternateGroup);
    EXPECT_NE(headers[0].alternateGroup, headers[1].alternateGroup);

    int rate = 0;
    auto system = MovieProbe::audio(path, 2, &rate);
    EXPECT_NEAR(toneLevel(system, rate, 0.1, 1.9, 440), 0.3, 0.03);
    EXPECT_LT(rms(system, rate, 2.05, 4.95), 0.005) << "the gap is silence";
    EXPECT_NEAR(toneLevel(system, rate, 5.1, 6.9, 880), 0.3, 0.03);
    // Later sound was not pulled into the gap: it starts at 5 s.
    auto onset = std::find_if(system.begin() + 3 * rate, system.end(),
                              [](float s) { return std::abs(s) > 0.05f; });
    EXPECT_NEAR(static_cast<double>(onset - system.begin()) / rate, 5.0, 1.0 / 60);

    auto microphone = MovieProbe::audio(path, 3);
    EXPECT_NEAR(toneLevel(microphone, rate, 0.1, 0.9, 1000), 0.3, 0.03);
    EXPECT_LT(rms(microphone, rate, 1.05, 2.95), 0.005);
    EXPECT_NEAR(toneLevel(microphone, rate, 3.1, 3.9, 600), 0.3, 0.03);

    auto mix = MovieProbe::audio(path, 1);
    EXPECT_NEAR(toneLevel(mix, rate, 0.1, 0.9, 440), 0.3, 0.03);
    EXPECT_NEAR(toneLevel(mix, rate, 0.1, 0.9, 1000), 0.3, 0.03);
    EXPECT_NEAR(toneLevel(mix, rate, 3.1, 3.9, 600), 0.3, 0.03);
    EXPECT_LT(rms(mix, rate, 2.05, 2.95), 0.005);
    EXPECT_NEAR(toneLevel(mix, rate, 5.1, 6.9, 880), 0.3, 0.03);
}

// Paused from 1 s to 4 s of the stream: those three seconds are cut out of
// the picture and the sound alike, so the movie is 2 s long, its frames go
// on at the frame rate across the cut and the sound is heard on both sides;
// what came while paused is nowhere. The first frame after the cut is a
// keyframe, also where the screen stood still.
TEST_F(Recording, APauseIsCutOutOfThePictureAndTheSound) {
    for (const bool still : {false, true}) {
        SCOPED_TRACE(still ? "a still screen at the resume" : "a changing screen");
        QFile::remove(path);
        starts.clear();
        start(320, 240, 30, unrefined());
        const QColor before(220, 30, 30);
        const QColor paused(30, 200, 40);
        const QColor after(40, 50, 210);
        int64_t sound = 0;
        for (int step = 0; step < 150; ++step) {
            const double t = 100.0 + step / 30.0;
            if (step == 30) {
                writer->pause(t - 1e-6);
            }
            if (step == 120) {
                // A pause lasts in real time too: the sound's clock must not
                // fill it with silence.
                if (!still) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                }
                writer->resume(t - 1e-6);
            }
            const QColor colour = step < 30 ? before : step < 120 ? paused : after;
            if (still && step >= 120 && step < 125) {
                feedWhenReady(idleFrame(t));
            } else {
                feedWhenReady(screenFrame(t, colour));
            }
            // 1600 frames of sound per picture; 1000 Hz while paused.
            feedWhenReady(tone(StreamOutputType::audio, t, 1600,
                               step >= 30 && step < 120 ? 1000 : 440, 0.3f, 2, 48000, sound));
            sound += 1600;
        }
        runTask(writer->finish(105.0));
        ASSERT_TRUE(failures.empty()) << failures[0].description().toStdString();
        EXPECT_NEAR(MovieProbe::duration(path), 2.0, 1.0 / 30 + 0.01);

        const auto decoded = MovieProbe::videoFrames(path);
        ASSERT_GE(decoded.size(), 55u);
        for (size_t i = 0; i + 1 < decoded.size(); ++i) {
            // No gap at the cut: one frame after the other (a still screen
            // has no frames of its own, as anywhere in a movie).
            const double frames = still && i == 30 ? 5 : 1;
            EXPECT_NEAR(decoded[i + 1].time - decoded[i].time, frames / 30, 0.002) << i;
            EXPECT_FALSE(near(decoded[i].centre, paused))
                << i << ": " << describe(decoded[i].centre);
        }
        EXPECT_TRUE(near(decoded[29].centre, before)) << describe(decoded[29].centre);
        EXPECT_NEAR(decoded[30].time, 1.0, 0.002);
        EXPECT_TRUE(near(decoded[30].centre, still ? before : after))
            << describe(decoded[30].centre);
        EXPECT_TRUE(near(decoded.back().centre, after));
        EXPECT_TRUE(decoded[30].keyFrame) << "a keyframe at the resume";

        int rate = 0;
        const auto system = MovieProbe::audio(path, 1, &rate);
        EXPECT_NEAR(toneLevel(system, rate, 0.1, 0.95, 440), 0.3, 0.03);
        EXPECT_NEAR(toneLevel(system, rate, 1.05, 1.9, 440), 0.3, 0.03);
        EXPECT_LT(toneLevel(system, rate, 0.0, 2.0, 1000), 0.01) << "the paused sound is cut";
    }
}

// A sound input whose sound cannot be converted fails the recording with
// that reason instead of writing a silent track.
TEST_F(Recording, SoundThatCannotBeConvertedFailsTheRecordingWithItsReason) {
    start();
    feed(screenFrame(100.0, Qt::red));
    feedWhenReady(tone(StreamOutputType::microphone, 100.0, 480, 440, 0.3f, 65));
    for (int i = 1; i <= 100 && failures.empty(); ++i) {
        clock = 100.0 + i * 0.05;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        feed(screenFrame(clock, Qt::red));
    }
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_TRUE(failures[0].description().startsWith(
        QStringLiteral("Could not convert the sound (48000 Hz, 65 channels) for the recording")))
        << failures[0].description().toStdString();
    EXPECT_THROW(runTask(writer->finish(clock + 1)), Error);
}

TEST_F(Recording, MovieDurationFailsClearlyOnAMissingFile) {
    try {
        ffmpeg::movieDuration(dir.filePath(QStringLiteral("missing.mp4")));
        FAIL() << "read";
    } catch (const Error& e) {
        EXPECT_TRUE(e.description().startsWith(QStringLiteral("Could not read the movie")))
            << e.description().toStdString();
    }
}

} // namespace
