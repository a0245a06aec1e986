#include "PainterMovie.h"

#include "camera/MovieFixtures.h"

#include <cmath>

namespace quillet::test {

namespace {

// Six levels a channel, far enough apart for any of our encoders.
constexpr int kLevels[6] = {20, 63, 106, 149, 192, 235};

int nearestLevel(int value) {
    int best = 0;
    for (int i = 1; i < 6; ++i) {
        if (std::abs(kLevels[i] - value) < std::abs(kLevels[best] - value)) {
            best = i;
        }
    }
    return std::abs(kLevels[best] - value) <= 18 ? best : -1;
}

} // namespace

int PainterMovie::numberAt(double seconds) {
    const int n = static_cast<int>(std::floor(seconds * kFps + 1e-9));
    return n >= kHeldFrom && n < kHeldUntil ? kHeldFrom : n;
}

QColor PainterMovie::colourOf(int number) {
    return QColor(kLevels[number % 6], kLevels[(number / 6) % 6], kLevels[(number / 36) % 6]);
}

int PainterMovie::numberOf(QColor colour) {
    const int r = nearestLevel(colour.red());
    const int g = nearestLevel(colour.green());
    const int b = nearestLevel(colour.blue());
    return r < 0 || g < 0 || b < 0 ? -1 : r + 6 * g + 36 * b;
}

bool PainterMovie::write(const QString& path, int width, int height, double seconds) {
    // A picture for every frame but the held stretch, where the screen stays
    // still and nothing is delivered.
    std::vector<ScreenFrame> frames;
    for (int n = 0; double(n) / kFps < seconds - 1e-9; ++n) {
        if (n <= kHeldFrom || n >= kHeldUntil) {
            frames.push_back({double(n) / kFps, colourOf(n)});
        }
    }
    return recordScreen(path, width, height, kFps, frames, seconds,
                        FixtureSound{1000, 0.3f, kToneAt, 500, 0.0f});
}

} // namespace quillet::test
