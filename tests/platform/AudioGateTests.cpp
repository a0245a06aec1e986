/*
 * Checks which frames of a captured chunk a gate lets through when it is switched at given times.
 * Timed switches go in through set, and pass then answers with ranges of a first frame and a frame
 * count, relative to the chunk's start.
 */
#include "platform/pulse/AudioGate.h"

#include <gtest/gtest.h>

using quillet::pulse::AudioGate;
using Ranges = std::vector<AudioGate::Range>;

// A chunk of 100 frames at 100 Hz, captured from t = 10 s to 11 s.
TEST(AudioGate, PassesWhatWasCapturedWhileOpen) {
    struct Row {
        const char* what;
        bool open;
        std::vector<std::pair<double, bool>> switches;
        Ranges expected;
    };
    // Switch times become frame positions: at 100 Hz, 10.755 s is 75.5 frames into the chunk, so
    // the range starts at frame 76 and holds the remaining 24.
    const Row rows[] = {
        {"closed", false, {}, {}},
        {"open", true, {}, {{0, 100}}},
        {"opened before the chunk", false, {{9.0, true}}, {{0, 100}}},
        {"closed after the chunk", true, {{12.0, false}}, {{0, 100}}},
        {"closed within", true, {{10.25, false}}, {{0, 25}}},
        {"opened within", false, {{10.755, true}}, {{76, 24}}},
        {"off and on again within", true, {{10.2, false}, {10.5, true}}, {{0, 20}, {50, 50}}},
        {"on twice", true, {{10.2, true}}, {{0, 100}}},
    };
    for (const Row& row : rows) {
        AudioGate gate(row.open);
        for (auto [time, open] : row.switches) {
            gate.set(open, time);
        }
        EXPECT_EQ(gate.pass(10.0, 100, 100), row.expected) << row.what;
    }
}

TEST(AudioGate, ASwitchKeepsHoldingForLaterChunks) {
    AudioGate gate(true);
    gate.set(false, 10.5);
    EXPECT_EQ(gate.pass(10.0, 100, 100), (Ranges{{0, 50}}));
    EXPECT_EQ(gate.pass(11.0, 100, 100), Ranges{});
    // Set only after the chunk at 11 s has been asked for, so that chunk still sees the gate
    // closed.
    gate.set(true, 12.5);
    EXPECT_EQ(gate.pass(12.0, 100, 100), (Ranges{{50, 50}}));
}
