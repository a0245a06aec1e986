#include "platform/ffmpeg/EncoderSpeed.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using quillet::ffmpeg::EncoderSpeed;

namespace {

// A run of pictures that all leave the same number waiting.
struct Run {
    int pictures;
    size_t waiting;
};

struct SpeedCase {
    const char* name;
    std::vector<Run> runs;
    // The speed after each run.
    std::vector<int> speeds;
};

// At 30 fps, behind from two waiting, the fastest speed 4: a step back takes
// 60 calm pictures, 120 after a step back that soon fell behind again.
const SpeedCase speedCases[] = {
    {"KeepsThePresetWhileItKeepsUp", {{300, 0}, {300, 1}}, {0, 0}},
    {"StepsUpOneAtATimeToTheFastest", {{1, 2}, {2, 2}, {2, 2}, {2, 2}, {20, 3}}, {1, 2, 3, 4, 4}},
    {"HoldsWhileSomeWaitAndStepsBackAfterACalm",
     {{3, 2}, {100, 1}, {59, 0}, {1, 0}, {60, 0}, {60, 0}},
     {2, 2, 2, 1, 0, 0}},
    // Back to the preset, behind at once: the next step back waits twice as
    // long, so it does not flap.
    {"WaitsLongerAfterAStepBackThatFellBehind",
     {{1, 2}, {60, 0}, {1, 2}, {60, 0}, {60, 0}},
     {1, 0, 1, 1, 0}},
};

class EncoderSpeedTable : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(EncoderSpeedTable, Steps) {
    const SpeedCase& c = GetParam();
    EncoderSpeed speed(4, 2, 30);
    ASSERT_EQ(c.runs.size(), c.speeds.size());
    for (size_t i = 0; i < c.runs.size(); ++i) {
        int now = speed.speed();
        for (int p = 0; p < c.runs[i].pictures; ++p) {
            now = speed.update(c.runs[i].waiting);
        }
        EXPECT_EQ(now, c.speeds[i]) << "after run " << i;
        EXPECT_EQ(speed.speed(), now);
    }
}

INSTANTIATE_TEST_SUITE_P(EncoderSpeed, EncoderSpeedTable, ::testing::ValuesIn(speedCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
