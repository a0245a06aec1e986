#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace quillet::bench {

// The frame number (ScreenContent's top blocks) of every frame of a movie's
// first video track, in presentation order, each frame exactly once however
// irregular its times (-1 where the blocks cannot be read).
std::vector<int64_t> movieFrameNumbers(const QString& path);

// What a recording of a painter that shows frame n at n / paintRate seconds
// tells about the recorder's slots at `fps`: each slot should show a new
// picture, paintRate / fps numbers after the last.
struct SlotCount {
    int64_t frames = 0;   // frames in the movie
    int64_t repeats = 0;  // frames that show the same picture as the one before
    int64_t expected = 0; // slots between the first and the last picture
    int64_t lost = 0;     // expected slots that got no picture of their own
};
SlotCount countSlots(const std::vector<int64_t>& numbers, double paintRate, double fps);

} // namespace quillet::bench
