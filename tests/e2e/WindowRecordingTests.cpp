// A window recording as a user makes it: Window chosen, Record pressed, the
// window clicked in the picker, the window moved while it records, Stop
// pressed and a name typed into the save dialog.
#include "DesktopDriver.h"
#include "fixtures/TestWindow.h"
#include "platform/linux/PlatformLoader.h"
#include "recorder/Recorder.h"
#include "support/CurrentRecording.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace quillet::e2e {
namespace {

constexpr uint32_t blue = 0x3366cc;

TEST(WindowRecording, RecordsThatWindowAloneAtItsSizeWhereverItMoves) {
    if (qEnvironmentVariableIsEmpty("QUILLET_DESKTOP")) {
        GTEST_SKIP() << "needs the headless desktop (scripts/desktop run)";
    }
    const auto platform = loadPlatform();
    ASSERT_EQ(platform->name(), u"x11");
    Recorder recorder(platform->capture());
    recorder.setSystemAudio(false);
    recorder.setCaptureDisplay(false);

    test::TestWindow window(QRect(300, 200, 640, 480), blue, QStringLiteral("Blue window"));
    ASSERT_TRUE(window.waitViewable());
    const QRect frame = window.frame();

    recorder.startTask();
    ASSERT_TRUE(waitUntil([&] { return recorder.pickerPending(); }, 5000));
    for (int attempt = 0; attempt < 20 && recorder.pickerPending(); ++attempt) {
        clickAt(frame.center());
        waitUntil([&] { return !recorder.pickerPending(); }, 500);
    }
    ASSERT_TRUE(waitUntil([&] { return recorder.recording() || !recorder.busy(); }, 10000));
    ASSERT_TRUE(recorder.recording()) << recorder.error().toStdString();
    EXPECT_FALSE(recordingOf(recorder).recordingDisplay);
    ASSERT_TRUE(waitUntil([&] { return recordingOf(recorder).captureStarted; }, 5000));
    spin(1000);
    window.move(QPoint(700, 400));
    ASSERT_TRUE(window.waitFrame([&](const QRect& f) { return f.topLeft() != frame.topLeft(); }));
    spin(1000);

    recorder.stopTask();
    ASSERT_TRUE(answerSaveDialog("window-recording"));
    ASSERT_TRUE(waitUntil([&] { return !recorder.busy(); }, 30000));
    const QString saved =
        QStandardPaths::writableLocation(QStandardPaths::MoviesLocation) + "/window-recording.mp4";
    ASSERT_EQ(recorder.lastSaved(), saved) << recorder.error().toStdString();

    const QJsonObject video = firstStream(probe(saved), "video");
    EXPECT_EQ(video["width"].toInt(), 640);
    EXPECT_EQ(video["height"].toInt(), 480);
    // The window's own colour fills the frame before and after the move:
    // the recording follows the window, not a place on the screen.
    for (double at : {0.3, 1.8}) {
        const QColor seen = pixelAt(saved, at, QPoint(320, 240));
        ASSERT_TRUE(seen.isValid()) << at;
        EXPECT_NEAR(seen.red(), 0x33, 12) << at;
        EXPECT_NEAR(seen.green(), 0x66, 12) << at;
        EXPECT_NEAR(seen.blue(), 0xcc, 12) << at;
    }
}

} // namespace
} // namespace quillet::e2e
