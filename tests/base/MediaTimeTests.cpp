/*
 * Checks fraction-based media times: sums and comparisons across timescales, rounding when the
 * scale changes, and invalid times.
 */
#include "base/MediaTime.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace quillet;

TEST(MediaTime, ExactArithmeticAcrossTimescales) {
    MediaTime frame(1, 30);
    MediaTime a(1, 60000);
    EXPECT_EQ(frame + frame, MediaTime(1, 15));
    // The sum uses the finer timescale: 1/30 is 2000/60000, and one more unit makes 2001.
    EXPECT_EQ((frame + a).timescale(), 60000);
    EXPECT_EQ((frame + a).value(), 2001);
    EXPECT_EQ(frame * 90, MediaTime(3, 1));
    EXPECT_EQ(MediaTime(3, 1) - frame, MediaTime(89, 30));
    EXPECT_LT(MediaTime(1, 30), MediaTime(2001, 60000));
    EXPECT_EQ(MediaTime(2, 60), MediaTime(1, 30));
    EXPECT_EQ(max(MediaTime(1, 2), MediaTime(2, 3)), MediaTime(2, 3));
}

TEST(MediaTime, ConversionsAndInvalidTimes) {
    EXPECT_DOUBLE_EQ(MediaTime(90090, 90000).seconds(), 1.001);
    EXPECT_EQ(MediaTime::fromSeconds(10.4, 60000), MediaTime(624000, 60000));
    // A third of 1000 is 333.33, which rounds down to 333.
    EXPECT_EQ(MediaTime(1, 3).convertScale(1000), MediaTime(333, 1000));
    EXPECT_EQ(MediaTime(-1, 2).convertScale(1), MediaTime(-1, 1)); // ties away from zero
    EXPECT_FALSE(MediaTime::fromSeconds(std::nan(""), 600).isValid());
    EXPECT_FALSE((MediaTime::invalid() + MediaTime(1, 1)).isValid());
    // Invalid times sort before valid ones, even negative ones, so max() prefers a valid time.
    EXPECT_LT(MediaTime::invalid(), MediaTime(-100, 1));
    // Timescales whose common multiple does not fit: the larger one wins.
    MediaTime odd(1, 2147483647);
    MediaTime other(1, 2147483629);
    EXPECT_EQ((odd + other).timescale(), 2147483647);
    // Nanosecond host times stay exact.
    MediaTime host(123456789012345678, 1000000000);
    // This value is above 2^53, so going through a double would lose its last digits.
    EXPECT_EQ(host - host, MediaTime(0, 1000000000));
}
