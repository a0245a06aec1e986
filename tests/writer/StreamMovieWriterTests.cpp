#include "ScriptedMovieFileWriter.h"
#include "TestSamples.h"
#include "capture/StreamMovieWriter.h"
#include "support/RunTask.h"

#include <atomic>
#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::test;

namespace {

// The error expected when the file writer gives no cause of its own. Where it does give one, the
// tests use platformError and expect that to come through instead.
Error writerError(const char* message) {
    return Error(QStringLiteral("VeskMovieWriter"), 1, QString::fromUtf8(message));
}

Error platformError() {
    return Error(QStringLiteral("FFmpeg"), -28, QStringLiteral("Disk full."));
}

// A writer on a scripted file writer with a host clock the test sets.
struct WriterFixture : ::testing::Test {
    // Not owned: the factory hands the object over to its caller, so this is usable only while the
    // writer made last is alive.
    ScriptedMovieFileWriter* file = nullptr;
    // Runs inside the factory, before the file writer is handed over, which is early enough to
    // make construction fail.
    std::function<void(ScriptedMovieFileWriter&)> script;
    std::atomic<double> clock{1000.0};
    // Seconds the clock moves on at each reading (for the finishing deadline).
    std::atomic<double> clockStep{0.0};
    std::vector<QRectF> geometries;
    std::vector<double> starts;
    std::vector<Error> failures;
    std::shared_ptr<StreamMovieWriter> writer;

    std::shared_ptr<StreamMovieWriter> make(int width = 320, int height = 240, int fps = 30) {
        return StreamMovieWriter::create(
            QStringLiteral("/unused/Screen.mp4"), width, height, fps,
            [this](StreamMovieWriter*, QRectF r) { geometries.push_back(r); },
            [this](StreamMovieWriter*, double h) { starts.push_back(h); },
            [this](StreamMovieWriter*, const Error& e) { failures.push_back(e); },
            [this](const QString&) {
                auto f = std::make_unique<ScriptedMovieFileWriter>();
                file = f.get();
                if (script) {
                    script(*f);
                }
                return f;
            },
            [this] {
                // Gives the time before the step: from 1.0 with a step of 0.5 the readings are
                // 1.0, 1.5, 2.0. With a step of 0 time stands still.
                double now = clock.load();
                clock = now + clockStep.load();
                return now;
            });
    }

    void SetUp() override {}

    void start() { writer = make(); }

    void feed(const SampleBuffer& s) {
        // consume runs on the writer's own queue, and sync returns only after it has run, so a
        // test may check the results on the next line.
        writer->queue().sync([&] { writer->consume(s, s.type); });
    }

    // Turns the thrown error into a value the tests can compare. If finish succeeds, the test is
    // marked as failed and a filler error lets the caller carry on.
    Error finishFailure(double at) {
        try {
            runTask(writer->finish(at));
        } catch (const Error& e) {
            return e;
        }
        ADD_FAILURE() << "finish did not fail";
        return writerError("");
    }

    std::vector<double> times(const std::vector<SampleBuffer>& samples) {
        std::vector<double> out;
        for (const auto& s : samples) {
            out.push_back(s.presentationTime.seconds());
        }
        return out;
    }
};

struct BitRateCase {
    int width, height, fps;
    int64_t bitRate;
};

class BitRateRule : public ::testing::TestWithParam<BitRateCase> {};

// The rate is width times height times frames per second, divided by 8 and held between 8 and 40
// million. 2940 x 1912 x 30 is 168,638,400, which gives 21,079,800; 1280 x 720 x 30 would give
// 3,456,000 and is raised to 8,000,000.
TEST_P(BitRateRule, FollowsPixelsPerSecondClamped) {
    auto c = GetParam();
    EXPECT_EQ(StreamMovieWriter::averageBitRate(c.width, c.height, c.fps), c.bitRate);
}

// The last three rows sit at the limits: 4000 x 4000 gives exactly 8,000,000 at 4 frames a second
// and exactly 40,000,000 at 20, while one column fewer gives 39,990,000, just below the cap.
INSTANTIATE_TEST_SUITE_P(Table, BitRateRule,
                         ::testing::Values(BitRateCase{2940, 1912, 30, 21'079'800},
                                           BitRateCase{1280, 720, 30, 8'000'000},
                                           BitRateCase{5120, 2880, 60, 40'000'000},
                                           BitRateCase{1920, 1080, 60, 15'552'000},
                                           BitRateCase{4000, 4000, 4, 8'000'000},
                                           BitRateCase{3999, 4000, 20, 39'990'000},
                                           BitRateCase{4000, 4000, 20, 40'000'000}));

TEST_F(WriterFixture, ConfiguresThreeRealTimeInputsInOrder) {
    writer = make(2940, 1912, 30);
    ASSERT_EQ(file->inputs.size(), 3u);
    EXPECT_TRUE(file->inputs[0]->isVideo);
    const VideoSettings& v = file->videoSettings.at(0);
    EXPECT_EQ(v.width, 2940);
    EXPECT_EQ(v.height, 1912);
    EXPECT_EQ(v.averageBitRate, 21'079'800);
    EXPECT_EQ(v.expectedFrameRate, 30);
    // Sixty frames are two seconds at this test's 30 frames a second.
    EXPECT_EQ(v.maxKeyFrameInterval, 60);
    // The picture has no entry here, so system sound is 0 and the microphone 1, each one less than
    // its place in inputs.
    ASSERT_EQ(file->audioSettings.size(), 2u);
    EXPECT_EQ(file->audioSettings[0].sampleRate, 48000);
    EXPECT_EQ(file->audioSettings[0].channels, 2);
    EXPECT_EQ(file->audioSettings[0].bitRate, 192000);
    EXPECT_EQ(file->audioSettings[1].channels, 1);
    EXPECT_EQ(file->audioSettings[1].bitRate, 96000);
    for (auto& input : file->inputs) {
        EXPECT_TRUE(input->realTime);
    }
    EXPECT_EQ(file->currentStatus, MovieWriterStatus::writing);
    // The file is already writing, but its session waits for the first complete frame to supply
    // the start time.
    EXPECT_FALSE(file->sessionStart);
}

TEST_F(WriterFixture, ConstructionFailuresCarryTheirCause) {
    struct Case {
        std::function<void(ScriptedMovieFileWriter&)> script;
        Error expected;
    };
    // Refusing the first or the last input must give the same message. A failed start uses the
    // general text only when the file writer offers no error.
    std::vector<Case> cases = {
        {[](auto& f) { f.refuseInput = 0; }, writerError("Could not configure recording tracks.")},
        {[](auto& f) { f.refuseInput = 2; }, writerError("Could not configure recording tracks.")},
        {[](auto& f) { f.startFails = true; }, writerError("Could not start the recording file.")},
        {[](auto& f) {
             f.startFails = true;
             f.startError = platformError();
         },
         platformError()},
    };
    for (auto& c : cases) {
        script = c.script;
        try {
            make();
            ADD_FAILURE() << "created";
        } catch (const Error& e) {
            EXPECT_EQ(e, c.expected) << e.description().toStdString();
        }
    }
    // The file writer's own creation error passes through unchanged.
    try {
        // The callbacks can stay empty because the factory throws, so there is never a writer to
        // feed.
        StreamMovieWriter::create(
            QStringLiteral("/x"), 320, 240, 30, {}, {}, {},
            [](const QString&) -> std::unique_ptr<MovieFileWriter> { throw platformError(); });
        ADD_FAILURE() << "created";
    } catch (const Error& e) {
        EXPECT_EQ(e, platformError());
    }
}

TEST_F(WriterFixture, DropsEverySampleTheRulesExclude) {
    start();
    // Each of these six frames starts out good and has one thing spoiled, so a frame that got
    // through would point to a single rule.
    auto invalid = screenFrame(1.0, Qt::red);
    invalid.valid = false;
    auto notReady = screenFrame(1.0, Qt::red);
    notReady.dataReady = false;
    auto noTime = screenFrame(1.0, Qt::red);
    noTime.presentationTime = MediaTime::invalid();
    auto noAttachments = screenFrame(1.0, Qt::red);
    noAttachments.attachments.clear();
    auto noStatus = screenFrame(1.0, Qt::red);
    noStatus.attachments[0].status.reset();
    auto oddStatus = screenFrame(1.0, Qt::red);
    oddStatus.attachments[0].status = 42;
    for (const auto& s : {invalid, notReady, noTime, noAttachments, noStatus, oddStatus}) {
        feed(s);
    }
    // These are tried while the movie has not started, so they show both that such a frame is not
    // written and that it does not set the origin.
    for (auto status : {FrameStatus::idle, FrameStatus::blank, FrameStatus::suspended,
                        FrameStatus::started, FrameStatus::stopped}) {
        feed(screenFrame(1.1, Qt::red, 320, 240, status));
    }
    // Sound before the first complete frame is not written.
    feed(tone(StreamOutputType::audio, 1.2, 480, 440, 0.5));
    feed(tone(StreamOutputType::microphone, 1.2, 480, 440, 0.5, 1));
    EXPECT_TRUE(starts.empty());

    // This frame sets the origin at 2.0. The limit is inclusive: sound at 2.0 is kept and sound at
    // 1.99 is dropped.
    feed(screenFrame(2.0, Qt::green));
    feed(screenFrame(1.5, Qt::blue));                         // earlier than the origin
    feed(tone(StreamOutputType::audio, 1.99, 480, 440, 0.5)); // earlier than the origin
    feed(tone(StreamOutputType::audio, 2.0, 480, 440, 0.5));
    feed(tone(StreamOutputType::microphone, 2.01, 480, 440, 0.5, 1));
    // The frame at 2.1 uses up the single refusal, so the input is ready again for 2.2. Had the
    // writer queued the frame, 2.1 would show up in the list below.
    file->video().notReadyFor = 1;
    feed(screenFrame(2.1, Qt::red)); // the input is busy: dropped, not queued
    feed(screenFrame(2.2, Qt::red));
    feed(idleFrame(2.3));

    EXPECT_EQ(times(file->video().appended), (std::vector<double>{2.0, 2.2}));
    EXPECT_EQ(times(file->audio().appended), (std::vector<double>{2.0}));
    EXPECT_EQ(times(file->microphone().appended), (std::vector<double>{2.01}));
    ASSERT_TRUE(file->sessionStart);
    EXPECT_EQ(*file->sessionStart, hostTime(2.0));
}

// Frames the writer could not take and slots the stream left empty count as
// lost, reported at most twice a second of the recording and at the finish;
// the frame taken after a lost one cannot say what changed since the one
// before.
TEST_F(WriterFixture, CountsLostFramesAndTheFrameAfterALossIsWhole) {
    start();
    std::vector<std::pair<int64_t, int64_t>> reports;
    writer->setDroppedHandler([&](StreamMovieWriter*, int64_t lost, int64_t total) {
        reports.emplace_back(lost, total);
    });
    auto changed = [](double at) {
        auto frame = screenFrame(at, Qt::red);
        frame.attachments[0].changedArea = QRegion(0, 0, 8, 8);
        return frame;
    };
    const double slot = 1.0 / 30;
    feed(changed(10.0));
    feed(idleFrame(10.0 + slot));
    // Taken early for a change: still its own slot.
    feed(changed(10.0 + 1.6 * slot));
    feed(changed(10.0 + 3 * slot));
    EXPECT_TRUE(reports.empty());
    // Two slots without a frame.
    feed(changed(10.0 + 6 * slot));
    EXPECT_EQ(reports, (std::vector<std::pair<int64_t, int64_t>>{{2, 7}}));
    file->video().notReadyFor = 1;
    feed(changed(10.0 + 7 * slot)); // dropped: lost, told later
    feed(changed(10.0 + 8 * slot));
    for (int i = 9; i <= 20; ++i) {
        feed(idleFrame(10.0 + i * slot));
    }
    EXPECT_EQ(reports.size(), 1u);
    feed(changed(10.0 + 21 * slot));
    EXPECT_EQ(reports.back(), (std::pair<int64_t, int64_t>{3, 22}));

    const auto& appended = file->video().appended;
    ASSERT_EQ(appended.size(), 6u);
    EXPECT_TRUE(appended[3].attachments[0].changedArea.has_value()) << "after empty slots";
    EXPECT_FALSE(appended[4].attachments[0].changedArea.has_value()) << "after a dropped frame";
    EXPECT_TRUE(appended[5].attachments[0].changedArea.has_value());

    file->video().notReadyFor = 1;
    feed(changed(10.0 + 22 * slot));
    runTask(writer->finish(11.0));
    EXPECT_EQ(reports.back(), (std::pair<int64_t, int64_t>{4, 23})) << "reported at the finish";
}

// Of the six frames only the first and the fifth report. The others repeat the same rectangle,
// have one without width, are idle or carry none.
TEST_F(WriterFixture, ReportsGeometryOnlyWhenItChanges) {
    start();
    QRectF a(10, 20, 300, 200), b(10, 20, 320, 200);
    feed(screenFrame(1.0, Qt::red, 320, 240, FrameStatus::complete, a));
    feed(screenFrame(1.1, Qt::red, 320, 240, FrameStatus::complete, a));
    feed(screenFrame(1.2, Qt::red, 320, 240, FrameStatus::complete, QRectF(10, 20, 0, 200)));
    feed(screenFrame(1.3, Qt::red, 320, 240, FrameStatus::idle, b)); // not complete
    feed(screenFrame(1.4, Qt::red, 320, 240, FrameStatus::complete, b));
    auto noRect = screenFrame(1.5, Qt::red);
    noRect.attachments[0].contentRect.reset();
    feed(noRect);
    EXPECT_EQ(geometries, (std::vector<QRectF>{a, b}));
}

TEST_F(WriterFixture, TakesTheFrameTimeAsHostOriginOnlyWithinFiveSeconds) {
    struct Case {
        double clock, frame, hostOrigin;
    };
    // The frames lie 3, 4.9, 6 and 997 seconds from a clock at 1000.0. The first two are near
    // enough to be taken as host times; for the others the clock's own reading is reported.
    for (auto c : {Case{1000.0, 997.0, 997.0}, Case{1000.0, 1004.9, 1004.9},
                   Case{1000.0, 994.0, 1000.0}, Case{1000.0, 3.0, 1000.0}}) {
        clock = c.clock;
        // The writers of all four cases report into the same list, so it must be emptied before
        // each one.
        starts.clear();
        start();
        feed(screenFrame(c.frame, Qt::red));
        feed(screenFrame(c.frame + 0.1, Qt::red));
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_DOUBLE_EQ(starts[0], c.hostOrigin);
        // The session uses the frame's own time even when the clock is reported as the origin: for
        // the frame at 994.0 the callback gets 1000.0 and the session starts at 994.0.
        EXPECT_EQ(*file->sessionStart, hostTime(c.frame));
    }
}

TEST_F(WriterFixture, AnAppendFailureIsReportedOnceAndFinishThrowsIt) {
    for (bool own : {true, false}) {
        failures.clear();
        start();
        if (own) {
            file->appendError = platformError();
        }
        feed(screenFrame(1.0, Qt::red));
        file->video().failAppend = true;
        feed(screenFrame(1.1, Qt::red));
        // The input would accept frames again from here, so the unchanged counts below show that
        // the writer itself stopped taking samples after the failure.
        file->video().failAppend = false;
        feed(screenFrame(1.2, Qt::red));
        feed(tone(StreamOutputType::audio, 1.2, 480, 440, 0.5));
        Error expected =
            own ? platformError() : writerError("A recording frame could not be written.");
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0], expected);
        EXPECT_EQ(file->video().appended.size(), 1u);
        EXPECT_TRUE(file->audio().appended.empty());
        // finish throws the error already reported, and the file is cancelled rather than
        // finished.
        EXPECT_EQ(finishFailure(2.0), expected);
        EXPECT_TRUE(file->cancelled);
    }
}

// Whatever a job on the writer's queue throws (here a file writer's own
// exception, as the stream's deliveries run there) fails the recording with
// its text, once, and the finish with it.
TEST_F(WriterFixture, AnExceptionOnTheQueueFailsTheRecordingWithItsText) {
    start();
    feed(screenFrame(1.0, Qt::red));
    file->video().throwOnAppend = "no buffer for the frame";
    writer->queue().post(
        [this] { writer->consume(screenFrame(1.1, Qt::red), StreamOutputType::screen); });
    writer->queue().sync([] {});
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].description(), "no buffer for the frame");
    file->video().throwOnAppend.reset();
    feed(screenFrame(1.2, Qt::red));
    EXPECT_EQ(failures.size(), 1u);
    EXPECT_EQ(finishFailure(2.0).description(), "no buffer for the frame");
}

// The file fails between appends (a fragment found the disk full): its
// inputs only stop being ready. The next sample of any kind reports it.
TEST_F(WriterFixture, AFileThatFailsBetweenAppendsIsReportedAtTheNextSample) {
    for (bool own : {true, false}) {
        for (bool idle : {true, false}) {
            SCOPED_TRACE(std::string(own ? "own error, " : "no error, ") +
                         (idle ? "idle frame" : "audio"));
            failures.clear();
            start();
            feed(screenFrame(1.0, Qt::red));
            // Set directly because no append fails here, so the writer can learn of the failure
            // only by asking for the status.
            file->currentStatus = MovieWriterStatus::failed;
            if (own) {
                file->currentError = platformError();
            }
            for (auto& input : file->inputs) {
                // A negative count keeps the input from ever being ready, so no sample reaches
                // append and the failure has to be noticed before that.
                input->notReadyFor = -1;
            }
            // An idle frame is never written, yet it must still bring the failure to light, or a
            // still screen would hide a dead file.
            feed(idle ? idleFrame(1.1) : tone(StreamOutputType::audio, 1.1, 480, 440, 0.5));
            const Error expected =
                own ? platformError() : writerError("A recording frame could not be written.");
            ASSERT_EQ(failures.size(), 1u);
            EXPECT_EQ(failures[0], expected);
            feed(screenFrame(1.2, Qt::red));
            EXPECT_EQ(failures.size(), 1u);
            EXPECT_EQ(file->video().appended.size(), 1u);
            EXPECT_EQ(finishFailure(2.0), expected);
            EXPECT_TRUE(file->cancelled);
        }
    }
}

TEST_F(WriterFixture, FinishHoldsTheLastFrameUntilTheStop) {
    clock = 10.0;
    start();
    feed(screenFrame(10.0, Qt::red));
    feed(screenFrame(11.0, Qt::blue));
    // A still screen for the last 20 s: the last frame is appended again one
    // frame before the stop.
    runTask(writer->finish(31.0));
    auto& video = file->video().appended;
    ASSERT_EQ(video.size(), 3u);
    // The stop is 21 seconds after the origin. One frame of 1/30 s earlier puts the copy at about
    // 30.967, so that its duration ends exactly at the stop.
    EXPECT_EQ(video[2].presentationTime, hostTime(10.0) + MediaTime(21, 1) - MediaTime(1, 30));
    EXPECT_EQ(video[2].duration, MediaTime(1, 30));
    // The copy has a new presentation time, so it must not carry a decode time along from the
    // frame it repeats.
    EXPECT_FALSE(video[2].decodeTime.isValid());
    EXPECT_EQ(video[2].pixels, video[1].pixels);
    EXPECT_EQ(*file->sessionEnd, hostTime(10.0) + MediaTime(21 * 60000, 60000));
    // Sound is closed before the picture, the session ends before the video
    // input finishes, and only then is the file finished.
    std::vector<std::string> tail(file->log.end() - 6, file->log.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"finish audio", "finish microphone", "append video",
                                              "end session", "finish video", "finish writing"}));
}

TEST_F(WriterFixture, FinishAddsNoCopyWhenTheLastFrameIsRecent) {
    clock = 10.0;
    start();
    feed(screenFrame(10.0, Qt::red));
    // A held copy would belong at 11.0 - 1/30, about 10.967. That is before this frame, so adding
    // it would make the times run backwards.
    feed(screenFrame(10.99, Qt::red));
    runTask(writer->finish(11.0));
    EXPECT_EQ(file->video().appended.size(), 2u);
    EXPECT_EQ(*file->sessionEnd, hostTime(10.0) + MediaTime(60000, 60000));
}

TEST_F(WriterFixture, AStopBeforeTheFirstFrameEndsAtTheOrigin) {
    clock = 10.0;
    start();
    feed(screenFrame(10.0, Qt::red));
    // The stop lies a second before the origin. The end is raised to the origin, as the session
    // would otherwise end before it began, and no copy is added.
    runTask(writer->finish(9.0));
    EXPECT_EQ(*file->sessionEnd, hostTime(10.0));
    EXPECT_EQ(file->video().appended.size(), 1u);
}

TEST_F(WriterFixture, FinishWaitsForTheVideoInputInTenMillisecondSteps) {
    clock = 10.0;
    start();
    feed(screenFrame(10.0, Qt::red));
    // Set after the first frame has gone in, so the refusals fall to finish: five answers are
    // false, the sixth is true, and the held copy is appended.
    file->video().notReadyFor = 5;
    runTask(writer->finish(12.0));
    EXPECT_EQ(file->currentStatus, MovieWriterStatus::completed);
    EXPECT_EQ(file->video().appended.size(), 2u);
}

TEST_F(WriterFixture, FinishFailuresTellWhatWentWrong) {
    struct Case {
        const char* name;
        std::function<void(WriterFixture&)> arrange;
        Error expected;
        // True where finish gives up on a file that is still writing, false where the file writer
        // itself has stopped or failed.
        bool cancels;
    };
    std::vector<Case> cases = {
        {"no frames", [](WriterFixture&) {}, writerError("The recording contains no video frames."),
         true},
        {"writer stopped",
         [](WriterFixture& t) {
             t.feed(screenFrame(1.0, Qt::red));
             // Shows only once finish has closed the system sound input, so the frame goes in
             // normally and the failure is met halfway through finishing.
             t.file->statusAtFinish = MovieWriterStatus::failed;
         },
         writerError("The recording writer stopped unexpectedly."), false},
        {"writer stopped with its error",
         [](WriterFixture& t) {
             t.feed(screenFrame(1.0, Qt::red));
             t.file->statusAtFinish = MovieWriterStatus::failed;
             t.file->errorAtFinish = platformError();
         },
         platformError(), false},
        {"encoder never ready",
         [](WriterFixture& t) {
             t.feed(screenFrame(1.0, Qt::red));
             // Has to follow the feed: with an input that is never ready the frame would be
             // dropped, and the case would end as one without frames.
             t.file->video().notReadyFor = -1;
             t.clockStep = 0.5; // the 10-second deadline passes after 20 tries
         },
         writerError("The video encoder did not finish in time."), true},
        {"final frame",
         [](WriterFixture& t) {
             t.feed(screenFrame(1.0, Qt::red));
             // The first frame is already written, so the append that fails is the held copy near
             // 5.0. No appendError is set, which leaves the writer to supply the text.
             t.file->video().failAppend = true;
         },
         writerError("Could not preserve the final video frame."), true},
        {"not finalized",
         [](WriterFixture& t) {
             t.feed(screenFrame(1.0, Qt::red));
             // Takes effect on the completion thread after everything has been appended, so finish
             // has to look at the status again once the completion has run.
             t.file->completionStatus = MovieWriterStatus::failed;
         },
         writerError("The recording file could not be finalized."), false},
        {"not finalized with its error",
         [](WriterFixture& t) {
             t.feed(screenFrame(1.0, Qt::red));
             t.file->completionStatus = MovieWriterStatus::failed;
             t.file->completionError = platformError();
         },
         platformError(), false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case with the encoder that is never ready leaves the clock moving. Both values are
        // reset before start() so that each case begins at 1.0, the time of its frame.
        clockStep = 0.0;
        clock = 1.0;
        start();
        c.arrange(*this);
        EXPECT_EQ(finishFailure(5.0), c.expected);
        EXPECT_EQ(file->cancelled, c.cancels);
    }
}

TEST_F(WriterFixture, ASecondFinishThrowsAlreadyFinishing) {
    clock = 1.0;
    start();
    feed(screenFrame(1.0, Qt::red));
    runTask(writer->finish(2.0));
    EXPECT_EQ(finishFailure(3.0), writerError("The recording file is already finishing."));
    // Finishing stops the intake.
    feed(screenFrame(2.5, Qt::red));
    // One is the frame fed at 1.0 and the other the copy held until the stop at 2.0. A third would
    // mean that the frame at 2.5 got in.
    EXPECT_EQ(file->video().appended.size(), 2u);
}

// Keeps the outputs a writer attaches and can refuse one of them. The capture calls return at
// once, as only attaching is under test.
struct RecordingStream : CaptureStream {
    std::vector<std::pair<std::shared_ptr<StreamOutput>, StreamOutputType>> outputs;
    SerialQueue* queue = nullptr;
    int refuseAt = -1;
    void addStreamOutput(std::shared_ptr<StreamOutput> output, StreamOutputType type,
                         SerialQueue& q) override {
        // Checked before anything is stored, so refuseAt 1 accepts the first output, throws on the
        // second and leaves one in the list.
        if (static_cast<int>(outputs.size()) == refuseAt) {
            throw Error(QStringLiteral("Capture"), 3, QStringLiteral("No more outputs."));
        }
        outputs.emplace_back(std::move(output), type);
        queue = &q;
    }
    Task<void> startCapture() override { co_return; }
    Task<void> stopCapture() override { co_return; }
    Task<void> updateConfiguration(const StreamConfiguration&) override { co_return; }
};

TEST_F(WriterFixture, AttachesThreeOutputsThatHoldTheWriterWeakly) {
    start();
    RecordingStream stream;
    writer->attach(stream);
    ASSERT_EQ(stream.outputs.size(), 3u);
    EXPECT_EQ(stream.outputs[0].second, StreamOutputType::screen);
    EXPECT_EQ(stream.outputs[1].second, StreamOutputType::audio);
    EXPECT_EQ(stream.outputs[2].second, StreamOutputType::microphone);
    EXPECT_EQ(stream.queue, &writer->queue());
    EXPECT_EQ(writer->queue().label(), "vesk.movie-writer");

    auto frame = screenFrame(1.0, Qt::red);
    // Calls the output on the queue it was registered with, just as feed does for consume.
    writer->queue().sync(
        [&] { stream.outputs[0].first->didOutputSample(stream, frame, frame.type); });
    EXPECT_EQ(file->video().appended.size(), 1u);

    writer.reset(); // the outputs do not keep it alive
    // Without a writer there is no queue to go through, so the output is called directly. The
    // stream still holds it, and a late sample must pass without effect.
    stream.outputs[0].first->didOutputSample(stream, frame, frame.type);

    start();
    RecordingStream refusing;
    refusing.refuseAt = 1;
    // The stream's error leaves attach, and the output accepted before it stays registered with
    // the stream.
    EXPECT_THROW(writer->attach(refusing), Error);
    EXPECT_EQ(refusing.outputs.size(), 1u);
}

} // namespace
