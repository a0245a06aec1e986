#include "base/SerialQueue.h"

#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

using namespace quillet;

TEST(SerialQueue, RunsJobsInOrderOneAtATime) {
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<int> maxRunning{0};
    {
        SerialQueue queue("vesk.movie-writer");
        for (int i = 0; i < 200; ++i) {
            queue.post([&, i] {
                int now = ++running;
                maxRunning = std::max(maxRunning.load(), now);
                // The vector has no lock; it relies on jobs never overlapping.
                order.push_back(i);
                --running;
            });
        }
        // A job posted from a job runs after everything posted before it.
        queue.post([&] { queue.post([&] { order.push_back(1000); }); });
        queue.post([&] { order.push_back(999); });
        // The first sync waits until the outer job has queued its inner one, and the second waits
        // for that inner job.
        queue.sync([] {});
        queue.sync([] {});
    }
    ASSERT_EQ(order.size(), 202u);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(order[i], i);
    }
    EXPECT_EQ(order[200], 999);
    EXPECT_EQ(order[201], 1000);
    EXPECT_EQ(maxRunning.load(), 1);
}

TEST(SerialQueue, DelayedJobsRunAfterImmediateOnesAndAreDroppedAtShutdown) {
    std::vector<int> order;
    bool late = false;
    {
        SerialQueue queue("test.delayed");
        queue.postAfter(std::chrono::milliseconds(5), [&] { order.push_back(2); });
        queue.post([&] { order.push_back(1); });
        queue.postAfter(std::chrono::hours(1), [&] { late = true; });
        // Wait for the short one without a timer: poll the queue itself.
        while (true) {
            bool seen = false;
            // Reads the vector on the queue itself, so the read cannot overlap a push.
            queue.sync([&] { seen = order.size() == 2; });
            if (seen) {
                break;
            }
        }
        EXPECT_TRUE(queue.label() == "test.delayed");
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_FALSE(late);
}

// A job that throws neither ends the process nor the queue: its exception
// goes to the owner's handler, and sync() hands it back to its caller.
TEST(SerialQueue, AThrowingJobReachesTheFailureHandlerAndTheQueueGoesOn) {
    std::vector<std::string> failures;
    std::vector<int> ran;
    SerialQueue queue("quillet.test");
    queue.setFailureHandler([&](std::exception_ptr thrown) {
        try {
            std::rethrow_exception(thrown);
        } catch (const std::exception& e) {
            failures.emplace_back(e.what());
        }
    });
    queue.post([] { throw std::runtime_error("the device list broke"); });
    queue.post([&] { ran.push_back(1); });
    EXPECT_THROW(queue.sync([] { throw std::logic_error("asked too much"); }), std::logic_error);
    queue.sync([&] { ran.push_back(2); });
    EXPECT_EQ(failures, std::vector<std::string>{"the device list broke"});
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}
