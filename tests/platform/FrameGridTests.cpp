// The capture thread's frame timing, on a clock the test moves.
#include "platform/x11/FrameGrid.h"

#include <gtest/gtest.h>
#include <vector>

using namespace quillet::x11;
using namespace std::chrono_literals;

namespace {

using Time = FrameGrid::Time;
constexpr Time interval(1'000'000'000 / 60);
constexpr Time start = 1000s;

TEST(FrameGrid, LateWakeUpsNeverCostASlot) {
    // A capture that always wakes `late` after its frame was due, on a
    // screen that changes all the time, for ten seconds.
    for (Time late : {Time(0), Time(100us), Time(2ms), Time(8ms), interval - 1us}) {
        SCOPED_TRACE(late.count());
        FrameGrid grid(interval);
        std::vector<Time> stamps{grid.take(start)};
        grid.pictureTaken(start);
        for (Time now = start; grid.due(true) < start + 10s - interval / 2;) {
            now = std::max(now, grid.due(true)) + late;
            stamps.push_back(grid.take(now));
            grid.pictureTaken(stamps.back());
        }
        ASSERT_EQ(stamps.size(), 600u);
        for (size_t i = 0; i < stamps.size(); ++i) {
            ASSERT_EQ(stamps[i], start + interval * static_cast<int>(i)) << "frame " << i;
        }
    }
}

TEST(FrameGrid, TheFirstFrameIsTakenAtOnce) {
    FrameGrid grid(interval);
    EXPECT_LE(grid.due(false), start);
    EXPECT_EQ(grid.take(start), start);
    grid.pictureTaken(start);
    EXPECT_EQ(grid.due(true), start + interval);
}

TEST(FrameGrid, ASlotMissedAltogetherIsSkippedNotCaughtUp) {
    FrameGrid grid(interval);
    grid.pictureTaken(grid.take(start));
    // Descheduled for two and a half intervals: the frame stands for the
    // slot that has begun, and the next one comes on time.
    EXPECT_EQ(grid.take(start + interval * 5 / 2), start + interval * 2);
    grid.pictureTaken(start + interval * 2);
    EXPECT_EQ(grid.due(true), start + interval * 3);
}

TEST(FrameGrid, AChangeAfterAStillMomentIsTakenAtOnceAndStandsForTheNextSlot) {
    FrameGrid grid(interval);
    grid.pictureTaken(grid.take(start));
    // Idle frames on the grid.
    for (int i = 1; i <= 5; ++i) {
        ASSERT_EQ(grid.due(false), start + interval * i);
        ASSERT_EQ(grid.take(start + interval * i), start + interval * i);
    }
    // A change a third of an interval later is taken then.
    const Time change = start + interval * 5 + interval / 3;
    EXPECT_LE(grid.due(true), change);
    EXPECT_EQ(grid.take(change), change);
    grid.pictureTaken(change);
    // The grid keeps its time; the next picture is more than an interval on.
    EXPECT_EQ(grid.due(true), start + interval * 7);
    EXPECT_EQ(grid.due(false), start + interval * 7);
}

TEST(FrameGrid, AChangeSoonAfterAPictureWaitsForTheNextSlot) {
    FrameGrid grid(interval);
    grid.pictureTaken(grid.take(start));
    EXPECT_EQ(grid.due(true), start + interval);
    // An idle frame since does not hold a change back: the picture an
    // interval ago allows it.
    grid.take(start + interval);
    EXPECT_EQ(grid.due(true), start + interval);
    EXPECT_EQ(grid.due(false), start + interval * 2);
}

TEST(FrameGrid, ANewIntervalStartsTheGridFromTheLastFrame) {
    FrameGrid grid(interval);
    grid.take(start);
    grid.take(start + interval + 1ms);
    grid.setInterval(interval * 2);
    EXPECT_EQ(grid.due(false), start + interval * 3);
    EXPECT_EQ(grid.take(start + interval * 3 + 1ms), start + interval * 3);
    EXPECT_EQ(grid.due(false), start + interval * 5);
}

} // namespace
