// What is kept of the clicks and keys while a recording runs.

#include "input/InputDocument.h"
#include "input/InputRecorder.h"
#include "input/ZoomPlanner.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace quillet {
namespace {

class ScriptedWatcher final : public InputWatcher {
public:
    bool active() const override { return true; }
    void press(QPoint at, double time, bool pressed = true) { emit button({1, pressed, at, time}); }
    void type(const char* name, double time, bool control = false, bool special = false) {
        emit key({QString::fromUtf8(name), special, false, control, false, false, time});
    }
};

class InputRecording : public ::testing::Test {
protected:
    // The recorded area is 200x100 points at (100, 50) of the desktop, as a
    // 400x200 picture; the recording's clock starts at host time 10 and
    // pauses from 20 to 30.
    std::unique_ptr<InputRecorder> start(bool typedText) {
        auto scripted = std::make_unique<ScriptedWatcher>();
        watcher = scripted.get();
        InputRecorder::Mapping mapping;
        mapping.frame = QSize(400, 200);
        mapping.mediaTime = [](double host) -> std::optional<double> {
            if (host < 10 || (host >= 20 && host < 30)) {
                return std::nullopt;
            }
            return host < 20 ? host - 10 : host - 20;
        };
        mapping.picturePosition = [](QPoint global) {
            return QPointF((global.x() - 100) * 2.0, (global.y() - 50) * 2.0);
        };
        return std::make_unique<InputRecorder>(std::move(scripted), std::move(mapping), typedText,
                                               path());
    }
    QString path() const { return folder.filePath("Input.json"); }

    QTemporaryDir folder;
    ScriptedWatcher* watcher = nullptr;
};

TEST_F(InputRecording, KeepsPressesInThePictureOnTheRecordingsClock) {
    auto recorder = start(false);
    watcher->press({150, 75}, 12.0);
    watcher->press({150, 75}, 12.25, false);
    watcher->press({50, 75}, 13.0);        // outside the area
    watcher->press({50, 75}, 13.1, false); // its release
    watcher->press({200, 100}, 25.0);      // while paused
    watcher->press({299, 149}, 31.5);
    const InputTimeline kept = InputDocument::read(path());
    EXPECT_TRUE(kept.clicksAndKeys);
    EXPECT_EQ(kept.frame, QSize(400, 200));
    ASSERT_EQ(kept.clicks.size(), 3u);
    EXPECT_EQ(kept.clicks[0], (InputClick{2.0, 1, true, {100, 50}}));
    EXPECT_EQ(kept.clicks[1], (InputClick{2.25, 1, false, {100, 50}}));
    EXPECT_EQ(kept.clicks[2], (InputClick{11.5, 1, true, {398, 198}}));
}

TEST_F(InputRecording, KeepsTypedTextOnlyWhenAskedTo) {
    for (const bool typedText : {false, true}) {
        SCOPED_TRACE(typedText);
        auto recorder = start(typedText);
        watcher->type("P", 11.0);
        watcher->type("W", 11.1);
        watcher->type("T", 11.5, true);
        watcher->type("Enter", 12.0, false, true);
        const InputTimeline kept = InputDocument::read(path());
        EXPECT_EQ(kept.typedText, typedText);
        QStringList keys;
        for (const InputKey& key : kept.keys) {
            keys << key.key;
        }
        EXPECT_EQ(keys,
                  typedText ? QStringList({"P", "W", "T", "Enter"}) : QStringList({"T", "Enter"}));
        EXPECT_EQ(InputDocument::read(path()).keys.front().combination(), !typedText);
    }
}

// A desktop that tells only where the pointer is (a screen cast's cursor).
class PlaceWatcher final : public InputWatcher {
public:
    bool active() const override { return true; }
    bool hearsClicksAndKeys() const override { return false; }
    void at(QPointF global, double time) { emit place({global, time}); }
};

TEST(InputRecordingElsewhere, KeepsWhereThePointerRestedWhereOnlyItsPlaceIsTold) {
    QTemporaryDir folder;
    auto scripted = std::make_unique<PlaceWatcher>();
    PlaceWatcher* watcher = scripted.get();
    InputRecorder::Mapping mapping;
    mapping.frame = QSize(400, 200);
    mapping.mediaTime = [](double host) { return std::optional<double>(host - 10); };
    mapping.picturePosition = [](QPoint global) { return QPointF(global); };
    InputRecorder recorder(std::move(scripted), std::move(mapping), false,
                           folder.filePath("Input.json"));
    // Moving, then resting at (300, 100) with a little drift; away to rest
    // at (100, 50), outside the picture, and back to rest at the first place.
    for (int i = 0; i < 5; ++i) {
        watcher->at(QPointF(50 + 50 * i, 100), 11.0 + 0.05 * i);
    }
    watcher->at(QPointF(300, 100), 11.3);
    watcher->at(QPointF(303, 101), 11.55);
    watcher->at(QPointF(302, 100), 11.8);
    watcher->at(QPointF(302, 100), 12.05);
    watcher->at(QPointF(100, 50), 13.0);
    watcher->at(QPointF(100, 50), 13.6);
    watcher->at(QPointF(900, 50), 13.7);
    watcher->at(QPointF(300, 100), 14.0);
    watcher->at(QPointF(300, 100), 14.6);
    const InputTimeline kept = InputDocument::read(folder.filePath("Input.json"));
    EXPECT_FALSE(kept.clicksAndKeys);
    EXPECT_TRUE(kept.clicks.empty());
    const std::vector<InputPointer> expected{{1.3, {300, 100}}, {1.8, {300, 100}},
                                             {3.0, {100, 50}},  {3.6, {100, 50}},
                                             {4.0, {300, 100}}, {4.6, {300, 100}}};
    ASSERT_EQ(kept.pointer.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(kept.pointer[i].time, expected[i].time, 1e-9) << i;
        EXPECT_EQ(kept.pointer[i].position, expected[i].position) << i;
    }
    // Each rest draws the zoom there.
    const ZoomPath path = ZoomPlanner::plan(kept, kept.frame);
    const std::vector<std::pair<double, QPointF>> rests{
        {1.8, {300, 100}}, {3.6, {100, 50}}, {4.6, {300, 100}}};
    for (const auto& [time, at] : rests) {
        EXPECT_LT(path.rectAt(time).width(), 400) << time;
        EXPECT_TRUE(path.rectAt(time).contains(at)) << time;
    }
}

TEST(InputRecordingElsewhere, SaysClicksAndKeysAreUnavailableWithoutAWatcher) {
    QTemporaryDir folder;
    InputRecorder::Mapping mapping;
    mapping.frame = QSize(100, 100);
    mapping.mediaTime = [](double host) { return std::optional<double>(host); };
    mapping.picturePosition = [](QPoint global) { return QPointF(global); };
    InputRecorder recorder(nullptr, std::move(mapping), false, folder.filePath("Input.json"));
    const InputTimeline kept = InputDocument::read(folder.filePath("Input.json"));
    EXPECT_FALSE(kept.clicksAndKeys);
    EXPECT_TRUE(kept.clicks.empty());
}

} // namespace
} // namespace quillet
