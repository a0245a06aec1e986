#include "screenshots/AltTapRecognizer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <vector>

using namespace quillet;

namespace {

// What a key source reports, one step at a time.
enum class Key { altDown, altUp, shiftDown, shiftUp, superDown, superUp, letter, capsLock };

struct Step {
    double time;
    Key key;
};

// Feeds the steps as a key source does, with the modifiers held after each,
// and returns the times at which the recogniser fired.
std::vector<double> firings(const std::vector<Step>& steps) {
    AltTapRecognizer recognizer;
    bool alt = false;
    int others = 0;
    std::vector<double> fired;
    for (const Step& s : steps) {
        bool keyDown = false;
        switch (s.key) {
        case Key::altDown:
            alt = true;
            break;
        case Key::altUp:
            alt = false;
            break;
        case Key::shiftDown:
        case Key::superDown:
            ++others;
            break;
        case Key::shiftUp:
        case Key::superUp:
            --others;
            break;
        case Key::letter:
            keyDown = true;
            break;
        case Key::capsLock:
            // A modifier change that is none of the four.
            break;
        }
        if (recognizer.consume(alt, others > 0, keyDown, s.time)) {
            fired.push_back(s.time);
        }
    }
    return fired;
}

// A tap of Alt from `down` to `up`.
std::vector<Step> tap(double down, double up) {
    return {{down, Key::altDown}, {up, Key::altUp}};
}

std::vector<Step> join(std::initializer_list<std::vector<Step>> parts) {
    std::vector<Step> steps;
    for (const auto& part : parts) {
        steps.insert(steps.end(), part.begin(), part.end());
    }
    return steps;
}

TEST(AltTapRecognizer, SequencesOfTaps) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<double> fired;
    };
    const std::vector<Case> cases = {
        {"three 0.1 s taps within a second fire at the third release",
         join({tap(0.0, 0.1), tap(0.4, 0.5), tap(0.8, 0.9)}),
         {0.9}},
        {"releases at 0.0, 0.8 and 1.6 s do not fire",
         join({tap(-0.1, 0.0), tap(0.7, 0.8), tap(1.5, 1.6)}),
         {}},
        {"the first of those drops out; one more quick tap fires with the last two",
         join({tap(-0.1, 0.0), tap(0.7, 0.8), tap(1.5, 1.6), tap(1.9, 2.0)}),
         {2.0}},
        {"a 0.5 s hold empties the sequence; three quick taps after it fire",
         join({tap(0.0, 0.1), tap(0.3, 0.4), tap(0.6, 1.1), tap(1.3, 1.4), tap(1.6, 1.7),
               tap(1.9, 2.0)}),
         {2.0}},
        {"Alt+Shift between taps empties the sequence",
         join({tap(0.0, 0.1),
               tap(0.3, 0.4),
               {{0.5, Key::altDown},
                {0.55, Key::shiftDown},
                {0.6, Key::shiftUp},
                {0.65, Key::altUp}},
               tap(0.8, 0.9),
               tap(1.0, 1.1)}),
         {}},
        {"Alt+Super between taps empties the sequence",
         join({tap(0.0, 0.1),
               tap(0.3, 0.4),
               {{0.5, Key::superDown},
                {0.55, Key::altDown},
                {0.6, Key::altUp},
                {0.65, Key::superUp}},
               tap(0.8, 0.9),
               tap(1.0, 1.1)}),
         {}},
        {"a letter between taps empties the sequence",
         join({tap(0.0, 0.1), tap(0.3, 0.4), {{0.5, Key::letter}}, tap(0.6, 0.7), tap(0.9, 1.0)}),
         {}},
        {"a letter typed while Alt is down spoils that tap",
         join({tap(0.0, 0.1),
               tap(0.3, 0.4),
               {{0.5, Key::altDown}, {0.55, Key::letter}, {0.6, Key::altUp}}}),
         {}},
        {"four taps fire once; the fourth starts a new sequence",
         join({tap(0.0, 0.1), tap(0.2, 0.3), tap(0.4, 0.5), tap(0.6, 0.7)}),
         {0.5}},
        {"two more taps after the fourth fire again",
         join({tap(0.0, 0.1), tap(0.2, 0.3), tap(0.4, 0.5), tap(0.6, 0.7), tap(0.8, 0.9),
               tap(1.0, 1.1)}),
         {0.5, 1.1}},
        {"Caps Lock between taps and during a tap is ignored",
         join({tap(0.0, 0.1),
               {{0.2, Key::capsLock}},
               {{0.3, Key::altDown}, {0.35, Key::capsLock}, {0.4, Key::altUp}},
               tap(0.6, 0.7)}),
         {0.7}},
    };
    for (const Case& c : cases) {
        EXPECT_THAT(firings(c.steps), testing::ElementsAreArray(c.fired)) << c.name;
    }
}

} // namespace
