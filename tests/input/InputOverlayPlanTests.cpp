// The rings and captions a movie's input makes, and how keys read.

#include "base/Error.h"
#include "input/InputDocument.h"
#include "input/InputOverlayPlan.h"
#include "input/KeyCombination.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace quillet {
namespace {

InputKey key(double time, const char* name, bool control = false, bool shift = false,
             bool alt = false, bool super = false, bool special = false) {
    return {time, QString::fromUtf8(name), special, shift, control, alt, super};
}

TEST(KeyCombination, ReadsAsTheKeysAreHeld) {
    struct Case {
        InputKey key;
        const char* text;
    } cases[] = {
        {key(0, "T", true, true), "Ctrl + Shift + T"},
        {key(0, "F4", false, false, true, false, true), "Alt + F4"},
        {key(0, "Enter", false, false, false, false, true), "Enter"},
        {key(0, "Escape", false, false, false, false, true), "Esc"},
        {key(0, "Left", true, false, false, true, true), "Ctrl + Super + ←"},
        {key(0, "Tab", false, true, false, false, true), "Shift + Tab"},
        {key(0, "A", false, true), "A"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keyCombinationText(c.key), QString::fromUtf8(c.text));
    }
}

TEST(InputOverlayPlan, CaptionsHoldWhileKeysComeThenFade) {
    InputTimeline timeline;
    timeline.frame = QSize(1920, 1080);
    timeline.clicksAndKeys = true;
    timeline.typedText = true;
    timeline.clicks = {
        {1.0, 1, true, {100, 200}}, {1.2, 1, false, {100, 200}}, {2.0, 3, true, {300, 400}}};
    timeline.keys = {key(3.0, "C", true), key(3.5, "V", true),
                     // Typed text after a pause runs into one caption.
                     key(6.0, "H", false, true), key(6.2, "I"), key(6.4, "Space"), key(6.6, "X")};
    const InputOverlays overlays = InputOverlayPlan::plan(timeline, timeline.frame);

    ASSERT_EQ(overlays.rings.size(), 2u) << "a ring for each press, none for a release";
    EXPECT_EQ(overlays.rings[0], (ClickRing{1.0, {100, 200}}));
    EXPECT_EQ(overlays.rings[1], (ClickRing{2.0, {300, 400}}));

    ASSERT_EQ(overlays.captions.size(), 3u);
    EXPECT_EQ(overlays.captions[0].text, "Ctrl + C");
    EXPECT_DOUBLE_EQ(overlays.captions[0].end, 3.5) << "the next keys replace it at once";
    EXPECT_EQ(overlays.captions[1].text, "Ctrl + V");
    EXPECT_DOUBLE_EQ(overlays.captions[1].end, 3.5 + InputOverlayPlan::kHoldSeconds);
    EXPECT_EQ(overlays.captions[2].text, "Hi x");
    EXPECT_DOUBLE_EQ(overlays.captions[2].start, 6.0);
    EXPECT_DOUBLE_EQ(overlays.captions[2].end, 6.6 + InputOverlayPlan::kHoldSeconds);

    const KeyCaption& last = overlays.captions[1];
    EXPECT_EQ(last.opacityAt(3.4), 0);
    EXPECT_EQ(last.opacityAt(4.0), 1);
    EXPECT_GT(last.opacityAt(last.end - 0.1), 0);
    EXPECT_LT(last.opacityAt(last.end - 0.1), 1);
    EXPECT_EQ(last.opacityAt(last.end), 0);
}

TEST(InputOverlayPlan, PositionsFollowAPictureOfAnotherSize) {
    InputTimeline timeline;
    timeline.frame = QSize(1920, 1080);
    timeline.clicksAndKeys = true;
    timeline.clicks = {{1.0, 1, true, {960, 540}}};
    const InputOverlays half = InputOverlayPlan::plan(timeline, QSize(960, 540));
    ASSERT_EQ(half.rings.size(), 1u);
    EXPECT_EQ(half.rings[0].centre, QPointF(480, 270));
    EXPECT_EQ(half.zoom.rectAt(1.0), QRectF(240, 135, 480, 270));
}

TEST(InputDocument, ReadsBackWhatItWroteAndRefusesWhatIsNoRecord) {
    InputTimeline timeline;
    timeline.frame = QSize(1280, 720);
    timeline.clicksAndKeys = true;
    timeline.clicks = {{0.25, 1, true, {10.5, 20}}, {0.5, 1, false, {10.5, 20}}};
    timeline.keys = {key(1.125, "T", true, true)};
    timeline.pointer = {{2.0, {3, 4}}};
    QTemporaryDir folder;
    const QString path = folder.filePath("Input.json");
    InputDocument::write(timeline, path);
    EXPECT_EQ(InputDocument::read(path), timeline);

    const QByteArray json = InputDocument::encode(timeline);
    for (const QByteArray& bad : {QByteArray("[]"), QByteArray("{\"version\":2}"),
                                  QByteArray(json).replace("\"button\":1", "\"button\":\"left\""),
                                  QByteArray(json).replace("\"clicks\":[", "\"clicks\":[7,")}) {
        EXPECT_THROW(InputDocument::decode(bad), Error) << bad.toStdString();
    }
}

} // namespace
} // namespace quillet
