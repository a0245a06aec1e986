/*
 * Runs screen captures with sound on a live test desktop and judges the collected samples by their
 * timestamps. Each capture test builds a configuration, starts a RunningCapture and blocks in
 * soundUntil until sound is flowing, so that what it does next falls inside the recording. Sample
 * times and the moments read from HostClock are compared directly, which is what lets a test say
 * whether a sound came before or after a step. The microphone list is checked without a capture.
 */
#include "base/Awaitables.h"
#include "base/HostClock.h"
#include "fixtures/Desktop.h"
#include "fixtures/Tone.h"
#include "platform/pulse/PulseDevices.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::test;

namespace {

// Gives the awaitable delay the form of a Task, so a plain test body can sit it out through
// runTask.
Task<void> pause(std::chrono::milliseconds duration) {
    co_await delay(duration);
}

class SoundCapture : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip raised in SetUp keeps the test body from running, so the tests need no check of
        // their own.
        if (!onTestDesktop()) {
            GTEST_SKIP() << "needs the test desktop";
        }
    }
    // Waits until the sound of that type reaches past `until`.
    static bool soundUntil(RunningCapture& capture, StreamOutputType type, double until) {
        // Searches from the newest sample back, so the latest one of the wanted type decides
        // alone. With none of that type yet the answer is false and the wait goes on. The sample's
        // start is compared, so its sound reaches a little further than `until`.
        return capture.collector->waitFor([&](const auto& samples, size_t) {
            for (auto it = samples.rbegin(); it != samples.rend(); ++it) {
                if (it->type == type) {
                    return it->presentationTime.seconds() > until;
                }
            }
            return false;
        });
    }
};

TEST_F(SoundCapture, AToneArrivesAtItsLevelAndTime) {
    struct Row {
        const char* what;
        StreamOutputType type;
        QByteArray sinkVariable;
        int channels;
    };
    const Row rows[] = {
        {"system audio", StreamOutputType::audio, "QUILLET_DESKTOP_SINK", 2},
        {"microphone", StreamOutputType::microphone, "QUILLET_DESKTOP_MIC_FEED", 1},
    };
    QTemporaryDir dir;
    const QString tone = dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(makeTone(tone, 2));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto configuration = streamConfiguration(QSize(640, 360), 30, false);
        // Exactly one of the two sources is on in each row, which is why the other type must come
        // out empty below.
        configuration.capturesAudio = row.type == StreamOutputType::audio;
        configuration.captureMicrophone = row.type == StreamOutputType::microphone;
        if (configuration.captureMicrophone) {
            configuration.microphoneCaptureDeviceID = qEnvironmentVariable("QUILLET_DESKTOP_MIC");
        }
        RunningCapture capture(firstDisplayFilter(), configuration);
        // The capture must already deliver sound when the tone starts, or the beginning of the
        // tone could be missed.
        ASSERT_TRUE(soundUntil(capture, row.type, HostClock::now() + 0.2));
        const double launched = HostClock::now();
        ASSERT_TRUE(runTool(QStringLiteral("paplay"),
                            {"-d", qEnvironmentVariable(row.sinkVariable), tone}));
        // Waiting 0.3 s past the present lets the end of the tone through before the samples are
        // read.
        ASSERT_TRUE(soundUntil(capture, row.type, HostClock::now() + 0.3));

        const auto samples = capture.collector->samples(row.type);
        ASSERT_FALSE(samples.empty());
        EXPECT_EQ(samples.front().audio->sampleRate, 48000);
        EXPECT_EQ(samples.front().audio->channels, row.channels);
        EXPECT_TRUE(capture.collector
                        ->samples(row.type == StreamOutputType::audio ? StreamOutputType::microphone
                                                                      : StreamOutputType::audio)
                        .empty());
        const Loudness loudness = measure(samples);
        EXPECT_NEAR(loudness.peakRmsDb, -9.03, 0.5);
        // Stamped when captured: the tone starts just after paplay did and
        // lasts its second.
        EXPECT_GT(loudness.loudFrom, launched - 0.1);
        // With paplay launched at 50.0, a tone heard from 50.15 to 51.10 passes: the start lies
        // between 49.9 and 50.3, and the length of 0.95 s is within 0.2 of one second.
        EXPECT_LT(loudness.loudFrom, launched + 0.3);
        EXPECT_NEAR(loudness.loudUntil - loudness.loudFrom, 1.0, 0.2);
    }
}

TEST_F(SoundCapture, SwitchingSoundOffLeavesAGapExactlyWhileOff) {
    for (StreamOutputType type : {StreamOutputType::audio, StreamOutputType::microphone}) {
        SCOPED_TRACE(type == StreamOutputType::audio ? "system audio" : "microphone");
        auto configuration = streamConfiguration(QSize(640, 360), 30, false);
        // A reference into the configuration, so flipping `on` changes what the next update
        // receives.
        bool& on = type == StreamOutputType::audio ? configuration.capturesAudio
                                                   : configuration.captureMicrophone;
        on = true;
        RunningCapture capture(firstDisplayFilter(), configuration);
        ASSERT_TRUE(soundUntil(capture, type, HostClock::now() + 0.3));

        // Each switch is bracketed by a time before the request and one after it returned. The
        // sound is surely off only from offDone to onAsked; within a bracket either state is
        // allowed.
        const double offAsked = HostClock::now();
        on = false;
        capture.update(configuration);
        const double offDone = HostClock::now();
        // The gap must last long enough to tell from buffering.
        runTask(pause(std::chrono::milliseconds(600)));
        const double onAsked = HostClock::now();
        on = true;
        capture.update(configuration);
        const double onDone = HostClock::now();
        ASSERT_TRUE(soundUntil(capture, type, onDone + 0.3));

        // Both start values fail the checks below if no sample lands on their side of the switch.
        double lastBefore = 0;
        double firstAfter = 1e300;
        for (const auto& s : capture.collector->samples(type)) {
            const double start = s.presentationTime.seconds();
            const double end = start + s.duration.seconds();
            // True when a sample overlaps the time surely off. With offDone 10.0 and onAsked 10.6,
            // a sample from 9.99 to 10.01 fails, while one ending at 10.0 or starting at 10.6
            // passes. The microsecond absorbs rounding.
            EXPECT_FALSE(end > offDone + 1e-6 && start < onAsked - 1e-6)
                << "sound at " << start - offAsked << " s, while it was off";
            if (end <= offDone + 1e-6) {
                lastBefore = std::max(lastBefore, end);
            } else {
                firstAfter = std::min(firstAfter, start);
            }
        }
        // The sound runs right up to the switch and resumes right after it.
        EXPECT_GE(lastBefore, offAsked - 1e-6);
        EXPECT_GE(firstAfter, onAsked - 1e-6);
        EXPECT_LT(firstAfter, onDone + 0.05);
        // The stream itself never stopped.
        EXPECT_TRUE(capture.collector->errors().empty());
        // One screen frame strictly inside the gap is enough to show that the picture kept coming.
        bool framesDuringGap = false;
        for (const auto& s : capture.collector->samples(StreamOutputType::screen)) {
            const double t = s.presentationTime.seconds();
            framesDuringGap = framesDuringGap || (t > offDone && t < onAsked);
        }
        EXPECT_TRUE(framesDuringGap);
    }
}

TEST_F(SoundCapture, MicrophonesAreTheSourcesThatAreNotMonitors) {
    const auto mics = pulse::microphones();
    const QString mic = qEnvironmentVariable("QUILLET_DESKTOP_MIC");
    EXPECT_NE(std::find(mics.begin(), mics.end(), CaptureDevice{mic, "Virtual_Microphone"}),
              mics.end());
    for (const auto& d : mics) {
        EXPECT_FALSE(d.uniqueID.endsWith(QStringLiteral(".monitor"))) << d.uniqueID.toStdString();
    }
    EXPECT_TRUE(pulse::canRecord());
}

TEST_F(SoundCapture, AMissingMicrophoneFailsTheUpdateAndChangesNothing) {
    auto configuration = streamConfiguration(QSize(640, 360), 30, false);
    configuration.capturesAudio = true;
    RunningCapture capture(firstDisplayFilter(), configuration);
    ASSERT_TRUE(soundUntil(capture, StreamOutputType::audio, HostClock::now() + 0.2));
    // The refused copy also turns system audio off, so an update applied halfway would show as
    // missing sound afterwards.
    auto refused = configuration;
    refused.capturesAudio = false;
    refused.captureMicrophone = true;
    refused.microphoneCaptureDeviceID = QStringLiteral("no_such_source");
    EXPECT_THROW(capture.update(refused), Error);
    // System audio still flows, and no microphone sample came.
    ASSERT_TRUE(soundUntil(capture, StreamOutputType::audio, HostClock::now() + 0.2));
    EXPECT_TRUE(capture.collector->samples(StreamOutputType::microphone).empty());
    EXPECT_TRUE(capture.collector->errors().empty());
}

} // namespace
