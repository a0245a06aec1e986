// The capture stream's delivery, pacing and ending, around a screen source
// the test drives from a thread of its own, as a real source does.
#include "capture/FrameStatus.h"
#include "fixtures/SampleCollector.h"
#include "platform/linux/LinuxCaptureStream.h"
#include "support/RunTask.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace quillet;
using namespace quillet::test;

namespace {

// A screen source whose thread delivers numbered frames until told to stop,
// and can fail on request.
class ScriptedScreenSource final : public ScreenSource {
public:
    // The test and the source share this log, so its counts stay readable after the stream has
    // destroyed the source. The fields are atomic because the source's thread writes them while
    // the test's thread reads them.
    struct Log {
        std::atomic<int> offered = 0;
        std::atomic<int> accepted = 0;
        std::atomic<int> refused = 0;
        std::atomic<int> updates = 0;
        std::atomic<bool> stopped = false;
        std::atomic<bool> failNow = false;
    };

    explicit ScriptedScreenSource(std::shared_ptr<Log> log)
        : m_log(std::move(log)) {}
    // Ends the thread before the members go: destroying a std::thread that is still joinable
    // terminates the program.
    ~ScriptedScreenSource() override { stop(); }

    void start(FrameHandler frames, FailureHandler failed) override {
        // The thread uses this object through the captured pointer, so it must be joined before
        // the object dies.
        m_thread = std::thread([this, frames = std::move(frames), failed = std::move(failed)] {
            int number = 0;
            while (!m_stop.load()) {
                // The exchange clears the request as it reads it, so one request gives one failure
                // call. The loop then carries on offering frames, which lets a test see that the
                // stream drops them.
                if (m_log->failNow.exchange(false)) {
                    failed(Error(QStringLiteral("Screen"), 2,
                                 QStringLiteral("The captured window was closed.")));
                }
                SampleBuffer frame;
                // The number counts thousandths of a second and advances only when a frame is
                // accepted. If frame 3 is refused ten times, it is offered each time at 0.003 s,
                // so accepted frames have rising times without gaps.
                frame.presentationTime = MediaTime(number, 1000);
                frame.attachments = {FrameInfo{int(FrameStatus::idle), QRectF(0, 0, 64, 48)}};
                ++m_log->offered;
                if (frames(std::move(frame))) {
                    ++number;
                    ++m_log->accepted;
                } else {
                    ++m_log->refused;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    void stop() override {
        // The flag must be set before the join, or the loop would never end. The joinable check
        // lets stop run again from the destructor, or on a source that was never started.
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
        // Set after the join, so a true value means that no further frame or failure can come from
        // the thread.
        m_log->stopped = true;
    }
    void update(const ScreenSettings&) override { ++m_log->updates; }

private:
    std::shared_ptr<Log> m_log;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

StreamConfiguration screenOnly() {
    StreamConfiguration c;
    c.width = 64;
    c.height = 48;
    c.minimumFrameInterval = MediaTime(1, 60);
    return c;
}

// A receiver that holds up its queue until released.
struct SlowReceiver : SampleCollector {
    // Waits on the output queue itself, so nothing behind this sample can be delivered until the
    // test sets released. The sample is recorded only after that.
    void didOutputSample(CaptureStream& stream, const SampleBuffer& sample,
                         StreamOutputType type) override {
        while (!released.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        SampleCollector::didOutputSample(stream, sample, type);
    }
    std::atomic<bool> released = false;
};

} // namespace

TEST(CaptureStream, DeliversTheSourcesFramesInOrderOnTheOutputsQueueUntilStopped) {
    auto log = std::make_shared<ScriptedScreenSource::Log>();
    auto collector = std::make_shared<SampleCollector>();
    SerialQueue queue("stream-test");
    LinuxCaptureStream stream(std::make_unique<ScriptedScreenSource>(log), screenOnly(),
                              collector.get());
    stream.addStreamOutput(collector, StreamOutputType::screen, queue);
    runTask(stream.startCapture());
    ASSERT_TRUE(collector->waitFor([](const auto& s, size_t) { return s.size() >= 20; }));
    runTask(stream.updateConfiguration(screenOnly()));
    EXPECT_EQ(log->updates.load(), 1);
    runTask(stream.stopCapture());
    EXPECT_TRUE(log->stopped.load());

    // An empty block run with sync returns once the blocks queued before it are done, so
    // deliveries already under way are in the collector before it is copied.
    queue.sync([] {});
    const auto frames = collector->samples(StreamOutputType::screen);
    for (size_t i = 1; i < frames.size(); ++i) {
        EXPECT_LT(frames[i - 1].presentationTime, frames[i].presentationTime);
    }
    // Nothing arrives once the stream has stopped, and it cannot start again.
    const size_t stoppedWith = frames.size();
    // The source loops about once a millisecond, so 20 ms would be ample for a thread that was
    // still running to offer more frames.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    queue.sync([] {});
    EXPECT_EQ(collector->samples().size(), stoppedWith);
    EXPECT_THROW(runTask(stream.startCapture()), Error);
}

TEST(CaptureStream, ABusyReceiverHoldsFramesBackInsteadOfQueueingThem) {
    auto log = std::make_shared<ScriptedScreenSource::Log>();
    auto receiver = std::make_shared<SlowReceiver>();
    SerialQueue queue("stream-test");
    LinuxCaptureStream stream(std::make_unique<ScriptedScreenSource>(log), screenOnly(),
                              receiver.get());
    stream.addStreamOutput(receiver, StreamOutputType::screen, queue);
    runTask(stream.startCapture());
    // Refusals show that the stream has reached its limit. Waiting for ten of them gives it
    // repeated chances to take a fourth frame before the count is checked.
    while (log->refused.load() < 10) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Three frames were taken (one held by the receiver, two waiting); the
    // source was told no for every later one and keeps its change for later.
    EXPECT_EQ(log->accepted.load(), 3);
    receiver->released = true;
    // Only three frames were accepted while the receiver was blocked, so a sixth sample proves
    // that the source's offers are taken again once the queue moves.
    ASSERT_TRUE(receiver->waitFor([](const auto& s, size_t) { return s.size() >= 6; }));
    runTask(stream.stopCapture());
}

TEST(CaptureStream, ASourceThatFailsTellsTheDelegateOnceAndDeliversNoMore) {
    auto log = std::make_shared<ScriptedScreenSource::Log>();
    auto collector = std::make_shared<SampleCollector>();
    SerialQueue queue("stream-test");
    // Held by pointer so that the test can destroy the stream at a chosen moment and then look at
    // the log.
    auto stream = std::make_unique<LinuxCaptureStream>(std::make_unique<ScriptedScreenSource>(log),
                                                       screenOnly(), collector.get());
    stream->addStreamOutput(collector, StreamOutputType::screen, queue);
    runTask(stream->startCapture());
    ASSERT_TRUE(collector->waitFor([](const auto& s, size_t) { return s.size() >= 3; }));
    log->failNow = true;
    ASSERT_TRUE(collector->waitFor([](const auto&, size_t errors) { return errors == 1; }));
    // A second failure from the same source must not reach the delegate. The pause gives the
    // source's loop time to pick up the request, and the sync lets a wrongly queued report arrive
    // before the errors are counted.
    log->failNow = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    queue.sync([] {});
    const size_t after = collector->samples().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    queue.sync([] {});
    EXPECT_EQ(collector->samples().size(), after);
    ASSERT_EQ(collector->errors().size(), 1u);
    EXPECT_EQ(collector->errors().front().description(), u"The captured window was closed.");
    EXPECT_EQ(collector->errorStream(), stream.get());
    // Destroying the stream stops its source.
    stream.reset();
    EXPECT_TRUE(log->stopped.load());
}
