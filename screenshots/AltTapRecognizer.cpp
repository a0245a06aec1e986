#include "AltTapRecognizer.h"

#include <algorithm>

namespace quillet {

bool AltTapRecognizer::consume(bool alt, bool otherModifier, bool keyDown, double time) {
    if (keyDown) {
        presses.clear();
        clean = false;
        return false;
    }
    if (otherModifier) {
        clean = false;
        presses.clear();
    } else if (!alt && down && clean) {
        // The release of a clean press.
        clean = false;
        bool recognized = false;
        if (time - started < longestTap) {
            std::erase_if(presses,
                          [&](double release) { return time - release >= sequenceWindow; });
            presses.push_back(time);
            if (presses.size() == 3) {
                presses.clear();
                recognized = true;
            }
        } else {
            presses.clear();
        }
        down = false;
        return recognized;
    } else if (alt && !down) {
        started = time;
        clean = true;
    }
    down = alt;
    return false;
}

} // namespace quillet
