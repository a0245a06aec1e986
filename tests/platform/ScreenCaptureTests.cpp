#include "base/HostClock.h"
#include "capture/FrameStatus.h"
#include "fixtures/Desktop.h"
#include "fixtures/TestWindow.h"

#include <QPoint>
#include <QTest>
#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::test;

namespace {

// Plain integers, so they can be compared directly with the result of frameStatus.
constexpr int complete = static_cast<int>(FrameStatus::complete);
constexpr int idle = static_cast<int>(FrameStatus::idle);
constexpr int blank = static_cast<int>(FrameStatus::blank);

class ScreenCapture : public ::testing::Test {
protected:
    void SetUp() override {
        if (!onTestDesktop()) {
            GTEST_SKIP() << "needs the test desktop (scripts/desktop run)";
        }
        // Park the pointer where no test window goes.
        runTool(QStringLiteral("xdotool"), {"mousemove", "1900", "1060"});
    }
};

// Reads the window's frame at the moment of the call, so call it once the window is viewable. The
// rectangle is where the window starts out; later moves have to be noticed by the stream.
ContentFilter windowFilter(TestWindow& window, const QString& title) {
    return ContentFilter::forWindow(
        CaptureWindow{SourceID{window.id()}, title, QRectF(window.frame())});
}

TEST_F(ScreenCapture, DisplayFramesShowTheWindowAtTheConfiguredSize) {
    const uint32_t red = 0xd02030;
    TestWindow window(QRect(300, 200, 400, 300), red, QStringLiteral("Red"));
    ASSERT_TRUE(window.waitViewable());
    const QRect frame = window.frame();
    for (QSize size : {QSize(1920, 1080), QSize(960, 540)}) {
        SCOPED_TRACE(size.width());
        RunningCapture capture(firstDisplayFilter(), streamConfiguration(size, 30, false));
        // Turns desktop coordinates into frame pixels. At 960 × 540 both factors are 0.5, so the
        // desktop point (500, 350) is looked up at (250, 175).
        const double sx = size.width() / 1920.0;
        const double sy = size.height() / 1080.0;
        const QPoint inside(int(frame.center().x() * sx), int(frame.center().y() * sy));
        const QPoint outside(int((frame.right() + 150) * sx), int((frame.bottom() + 150) * sy));
        // Waits for any matching frame because the first ones may have been taken before the
        // window had painted itself.
        EXPECT_TRUE(capture.collector->waitFor([&](const auto& samples, size_t) {
            for (const auto& f : completeFrames(samples)) {
                if (closeColour(rgbAt(*f.pixels, inside.x(), inside.y()), red)) {
                    return true;
                }
            }
            return false;
        }));
        for (const auto& f : completeFrames(capture.collector->samples())) {
            EXPECT_EQ(f.pixels->width(), size.width());
            EXPECT_EQ(f.pixels->height(), size.height());
            EXPECT_FALSE(closeColour(rgbAt(*f.pixels, outside.x(), outside.y()), red));
            // The content rectangle stays in desktop coordinates, even when the picture is scaled
            // to half the size.
            EXPECT_EQ(*f.attachments.front().contentRect, QRectF(0, 0, 1920, 1080));
        }
    }
}

// An area is that rectangle of the display, pixel for pixel: the same read
// of the display, of less of it.
TEST_F(ScreenCapture, AnAreaIsThatRectangleOfTheDisplay) {
    const uint32_t red = 0xd02030;
    TestWindow window(QRect(300, 200, 400, 300), red, QStringLiteral("Red"));
    ASSERT_TRUE(window.waitViewable());
    const QRect frame = window.frame();
    const ContentFilter display = firstDisplayFilter();
    const QRectF area(frame.left() - 50, frame.top() - 50, 300, 200);
    const ContentFilter filter =
        ContentFilter::forArea(display.includedDisplays.front(), area, display.pointPixelScale);
    RunningCapture capture(filter, streamConfiguration(QSize(300, 200), 30, false));
    // 60 pixels into the window, and 20 before it.
    EXPECT_TRUE(capture.collector->waitFor([&](const auto& samples, size_t) {
        for (const auto& f : completeFrames(samples)) {
            if (closeColour(rgbAt(*f.pixels, 110, 110), red)) {
                return true;
            }
        }
        return false;
    }));
    const auto frames = completeFrames(capture.collector->samples());
    ASSERT_FALSE(frames.empty());
    for (const auto& f : frames) {
        EXPECT_EQ(f.pixels->width(), 300);
        EXPECT_EQ(f.pixels->height(), 200);
        EXPECT_FALSE(closeColour(rgbAt(*f.pixels, 30, 30), red));
        EXPECT_TRUE(closeColour(rgbAt(*f.pixels, 50, 50), red));
        EXPECT_EQ(*f.attachments.front().contentRect, area);
    }
}

// Paused, the display is not read at all, however it changes; resumed, the
// first frame shows it as it is now.
TEST_F(ScreenCapture, APausedCaptureDeliversNothingUntilItIsResumed) {
    const uint32_t red = 0xd02030;
    const uint32_t green = 0x20c040;
    TestWindow window(QRect(300, 200, 400, 300), red, QStringLiteral("Red"));
    ASSERT_TRUE(window.waitViewable());
    StreamConfiguration configuration = streamConfiguration(QSize(1920, 1080), 30, false);
    RunningCapture capture(firstDisplayFilter(), configuration);
    ASSERT_TRUE(capture.collector->waitFor(
        [](const auto& samples, size_t) { return !completeFrames(samples).empty(); }));
    configuration.paused = true;
    capture.update(configuration);
    QTest::qWait(100);
    const size_t paused = capture.collector->samples().size();
    TestWindow other(QRect(900, 200, 300, 300), green, QStringLiteral("Green"));
    ASSERT_TRUE(other.waitViewable());
    QTest::qWait(500);
    EXPECT_EQ(capture.collector->samples().size(), paused) << "frames while paused";

    configuration.paused = false;
    capture.update(configuration);
    ASSERT_TRUE(capture.collector->waitFor([&](const auto& samples, size_t) {
        return samples.size() > paused &&
               !completeFrames(std::vector(samples.begin() + long(paused), samples.end())).empty();
    }));
    const auto samples = capture.collector->samples();
    const auto after = completeFrames(std::vector(samples.begin() + long(paused), samples.end()));
    ASSERT_FALSE(after.empty());
    EXPECT_TRUE(closeColour(rgbAt(*after.front().pixels, 1000, 300), green));
}

TEST_F(ScreenCapture, WindowFramesFollowMovesResizesAndUnmapping) {
    const uint32_t green = 0x20b040;
    TestWindow window(QRect(200, 150, 320, 240), green, QStringLiteral("Green"));
    ASSERT_TRUE(window.waitViewable());
    RunningCapture capture(windowFilter(window, QStringLiteral("Green")),
                           streamConfiguration(QSize(320, 240), 30, false));
    // The rectangle and the colours must match in the same frame, and two opposite corners are
    // checked so that a shifted or bordered picture fails. Earlier samples are searched too, so a
    // call proves something new only if its rectangle differs from those before.
    auto showsWindowAt = [&](const QRect& rect) {
        return capture.collector->waitFor([&](const auto& samples, size_t) {
            for (const auto& f : completeFrames(samples)) {
                const PixelBuffer& p = *f.pixels;
                if (*f.attachments.front().contentRect == QRectF(rect) && p.width() == 320 &&
                    p.height() == 240 && closeColour(rgbAt(p, 0, 0), green) &&
                    closeColour(rgbAt(p, 319, 239), green) &&
                    closeColour(rgbAt(p, 160, 120), green)) {
                    return true;
                }
            }
            return false;
        });
    };
    EXPECT_TRUE(showsWindowAt(window.frame()));

    const QRect before = window.frame();
    window.move(QPoint(700, 400));
    // The frame has to be read after the move has taken effect. Otherwise the old rectangle would
    // be looked for, and a frame from before the move would satisfy the check.
    ASSERT_TRUE(window.waitFrame([&](const QRect& r) { return r.topLeft() != before.topLeft(); }));
    EXPECT_TRUE(showsWindowAt(window.frame())) << "after the move";

    window.resize(QSize(480, 300));
    ASSERT_TRUE(window.waitFrame([](const QRect& r) { return r.size() == QSize(480, 300); }));
    // The output stays 320 × 240, so a 480 × 300 window is scaled by 2/3 across and 0.8 down.
    // Green in both corners means that it is stretched to fill the frame, without bars.
    EXPECT_TRUE(showsWindowAt(window.frame())) << "after the resize (scaled to 320 × 240)";

    window.unmap();
    ASSERT_TRUE(window.waitViewable(false));
    // Looks at the newest sample only, as older ones still hold pictures of the mapped window.
    EXPECT_TRUE(capture.collector->waitFor([](const auto& samples, size_t) {
        return !samples.empty() && frameStatus(samples.back()) == blank && !samples.back().pixels &&
               samples.back().attachments.front().contentRect->width() == 0;
    })) << "an unmapped window gives blank frames of zero width";
    window.map();
    ASSERT_TRUE(window.waitViewable());
    // Counted after the window is viewable again, so the frame waited for must have been collected
    // later than this.
    const size_t seen = capture.collector->samples().size();
    EXPECT_TRUE(capture.collector->waitFor([&](const auto& samples, size_t) {
        return samples.size() > seen && frameStatus(samples.back()) == complete;
    })) << "mapped again, it is captured again";
    EXPECT_TRUE(capture.collector->errors().empty());

    // Never faster than the configured rate: pictures, and the blank frames
    // of the unmapped window, are each at least a frame interval apart.
    for (int status : {complete, blank}) {
        // A negative value means that no frame of this status has been seen yet. Each status is
        // timed on its own, as a picture and a blank frame may follow each other more closely.
        double previous = -1;
        for (const auto& f : capture.collector->samples()) {
            if (frameStatus(f) != status) {
                continue;
            }
            const double t = f.presentationTime.seconds();
            if (previous >= 0) {
                // At 30 frames a second the interval is 33.3 ms; the factor 0.9 allows for jitter
                // down to 30 ms.
                EXPECT_GE(t - previous, 0.9 / 30) << "status " << status;
            }
            previous = t;
        }
    }
}

TEST_F(ScreenCapture, AStaticScreenGivesIdleFramesOnly) {
    RunningCapture capture(firstDisplayFilter(), streamConfiguration(QSize(1920, 1080), 30, true));
    ASSERT_TRUE(capture.collector->waitFor(
        [](const auto& samples, size_t) { return !completeFrames(samples).empty(); }));
    const size_t first = completeFrames(capture.collector->samples()).size();
    const size_t start = capture.collector->samples().size();
    // Thirty more samples are about a second's worth, which shows that a still screen keeps the
    // stream going with idle frames.
    ASSERT_TRUE(capture.collector->waitFor(
        [&](const auto& samples, size_t) { return samples.size() >= start + 30; }));
    const auto samples = capture.collector->samples();
    // An unchanged count means that no new picture was made, even though the cursor is shown,
    // because the parked pointer does not move.
    EXPECT_EQ(completeFrames(samples).size(), first);
    for (size_t i = start; i < samples.size(); ++i) {
        EXPECT_EQ(frameStatus(samples[i]), idle);
        EXPECT_FALSE(samples[i].pixels);
    }
}

TEST_F(ScreenCapture, TheCursorComesAndGoesWithItsSwitch) {
    const uint32_t blue = 0x2040c0;
    TestWindow window(QRect(500, 300, 600, 400), blue, QStringLiteral("Blue"));
    ASSERT_TRUE(window.waitViewable());
    const QPoint pointer = window.frame().center();
    ASSERT_TRUE(runTool(QStringLiteral("xdotool"),
                        {"mousemove", QString::number(pointer.x()), QString::number(pointer.y())}));
    auto configuration = streamConfiguration(QSize(1920, 1080), 30, true);
    RunningCapture capture(firstDisplayFilter(), configuration);

    // Any pixel that is not the window's blue, in the 33 × 33 square around the pointer, counts as
    // the cursor.
    auto cursorDrawn = [&](const SampleBuffer& f) {
        for (int y = pointer.y() - 16; y <= pointer.y() + 16; ++y) {
            for (int x = pointer.x() - 16; x <= pointer.x() + 16; ++x) {
                if (!closeColour(rgbAt(*f.pixels, x, y), blue)) {
                    return true;
                }
            }
        }
        return false;
    };
    // The pixel 40 to the right and below lies clear of the cursor and must be blue. Without it, a
    // frame from before the window was painted would look like one with a cursor.
    auto waitForFrame = [&](bool withCursor, double after) {
        return capture.collector->waitFor([&](const auto& samples, size_t) {
            for (const auto& f : completeFrames(samples)) {
                if (f.presentationTime.seconds() > after &&
                    closeColour(rgbAt(*f.pixels, pointer.x() + 40, pointer.y() + 40), blue) &&
                    cursorDrawn(f) == withCursor) {
                    return true;
                }
            }
            return false;
        });
    };
    EXPECT_TRUE(waitForFrame(true, 0)) << "shown at the start";
    for (bool shown : {false, true}) {
        configuration.showsCursor = shown;
        capture.update(configuration);
        // The clock is read after the update, so only frames stamped later count. Otherwise the
        // final switch on would be satisfied by the frames with a cursor from the start.
        EXPECT_TRUE(waitForFrame(shown, HostClock::now())) << "switched " << (shown ? "on" : "off");
    }
}

TEST_F(ScreenCapture, ClosingTheCapturedWindowStopsTheStream) {
    TestWindow window(QRect(400, 300, 200, 200), 0x808000, QStringLiteral("Doomed"));
    ASSERT_TRUE(window.waitViewable());
    RunningCapture capture(windowFilter(window, QStringLiteral("Doomed")),
                           streamConfiguration(QSize(200, 200), 30, false));
    ASSERT_TRUE(capture.collector->waitFor(
        [](const auto& samples, size_t) { return !completeFrames(samples).empty(); }));
    // Destroyed only after a complete frame has come, so the error is about a running capture and
    // not a failed start.
    window.destroy();
    ASSERT_TRUE(capture.collector->waitFor([](const auto&, size_t errors) { return errors > 0; }));
    const auto errors = capture.collector->errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.front().description(), QStringLiteral("The captured window was closed."));
    EXPECT_EQ(capture.collector->errorStream(), capture.stream.get());
}

} // namespace
