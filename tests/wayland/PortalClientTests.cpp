// The portal client and the PipeWire source against a scripted portal on a
// private bus, with a PipeWire node of the test's own in the desktop's real
// PipeWire: the answers a real desktop gives only when a user acts.

#include "GnomeDriver.h"
#include "ScriptedPortal.h"
#include "TestVideoSource.h"
#include "base/SerialQueue.h"
#include "capture/ContentPicking.h"
#include "capture/FrameStatus.h"
#include "e2e/DesktopDriver.h"
#include "platform/fixtures/SampleCollector.h"
#include "platform/linux/WaylandCapturePlatform.h"
#include "support/RunTask.h"

#include <QGuiApplication>
#include <QTimer>
#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::test;

namespace {

class PortalClient : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so no test meets a null platform.
        if (!e2e::inGnomeDesktop()) {
            GTEST_SKIP() << "needs PipeWire of the GNOME desktop (scripts/gnome-desktop run)";
        }
        ASSERT_TRUE(portal.ok());
        ASSERT_TRUE(source.ok());
        // The portal hands out this node as the shared content, so it must be set before a pick.
        portal.script.node = source.node();
        platform = std::make_unique<WaylandCapturePlatform>(portal.clientBus());
    }

    PickerAnswer pick(PickerMode mode, bool showsCursor = true,
                      std::optional<QRectF> offeredArea = std::nullopt) {
        PickerConfiguration configuration;
        configuration.allowedModes = {mode};
        configuration.showsCursor = showsCursor;
        configuration.offeredArea = offeredArea;
        platform->picker().setDefaultConfiguration(configuration);
        // The first picture is what tells a window's size; the source sends
        // until someone is linked to take one.
        QTimer pictures;
        QObject::connect(&pictures, &QTimer::timeout, [this] { source.send(Qt::red); });
        pictures.start(100);
        return runTask(pickContent(platform->picker(), mode));
    }

    // A stream of the picked content, started, with its samples collected.
    void record(const ContentFilter& filter, QSize size) {
        StreamConfiguration configuration;
        configuration.width = size.width();
        configuration.height = size.height();
        configuration.minimumFrameInterval = MediaTime(1, 30);
        stream = platform->makeStream(filter, configuration, collector.get());
        // The collector serves twice: as the stream's delegate it gathers errors, as its output it
        // gathers samples. It is added before the start so that the first frame is not missed.
        stream->addStreamOutput(collector, StreamOutputType::screen, queue);
        runTask(stream->startCapture());
    }

    size_t completeCount() { return completeFrames(collector->samples()).size(); }

    // Members are destroyed from the last to the first, so the stream goes before the queue, the
    // collector and the platform it was made with, and the portal goes last.
    ScriptedPortal portal;
    TestVideoSource source{QSize(640, 400)};
    std::unique_ptr<WaylandCapturePlatform> platform;
    std::shared_ptr<SampleCollector> collector = std::make_shared<SampleCollector>();
    SerialQueue queue{"test-output"};
    std::unique_ptr<CaptureStream> stream;
};

} // namespace

TEST_F(PortalClient, ThePortalsAnswersBecomeThePickersAnswers) {
    // A response of 0 means success, 1 that the user cancelled and 2 that it ended otherwise. The
    // portal error keeps 0 because it comes from the selection step, and its own text must reach
    // the picker's answer. The last case shows that a pick still works after the failures.
    struct Case {
        const char* name;
        uint32_t startResponse;
        std::optional<QString> selectError;
        PickerAnswer::Kind kind;
        QString error;
    } cases[] = {
        {"chooser cancelled", 1, std::nullopt, PickerAnswer::Kind::cancelled, {}},
        {"portal error", 0, QStringLiteral("Screen sharing is turned off."),
         PickerAnswer::Kind::failed, QStringLiteral("Screen sharing is turned off.")},
        {"portal failure", 2, std::nullopt, PickerAnswer::Kind::failed,
         QStringLiteral("The desktop's screen sharing failed.")},
        {"shared", 0, std::nullopt, PickerAnswer::Kind::picked, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        portal.script.startResponse = c.startResponse;
        portal.script.selectError = c.selectError;
        const PickerAnswer answer = pick(PickerMode::singleDisplay);
        EXPECT_EQ(answer.kind, c.kind)
            << (answer.error ? answer.error->description().toStdString() : "");
        if (c.kind == PickerAnswer::Kind::failed) {
            ASSERT_TRUE(answer.error);
            EXPECT_EQ(answer.error->description(), c.error);
        }
    }
}

TEST_F(PortalClient, AChoiceNoCaptureTookEndsItsSharingWhenThePickerGoesInactive) {
    const PickerAnswer answer = pick(PickerMode::singleDisplay);
    ASSERT_EQ(answer.kind, PickerAnswer::Kind::picked);
    // The pick alone leaves the session open, because a capture may still take it.
    EXPECT_EQ(portal.sessionsClosed, 0);
    // As after a failed set-up (a refused microphone, say).
    platform->picker().setActive(false);
    EXPECT_TRUE(e2e::waitUntil([&] { return portal.sessionsClosed == 1; }, 5000));
    StreamConfiguration configuration;
    configuration.width = 640;
    configuration.height = 400;
    // The filter outlives the session it came from, so making a stream from it must fail instead
    // of waiting for pictures.
    EXPECT_THROW(platform->makeStream(answer.filter, configuration, collector.get()), Error);
}

// The offered modes are bits: 1 hidden, 2 embedded in the picture, 4 metadata. So 7 offers all
// three and 4 is asked for even with the cursor off, while 3 lacks metadata and the choice falls
// to 2 when shown or 1 when hidden.
TEST_F(PortalClient, TheCursorIsMetadataWhereOfferedAndOtherwiseAsTheRecordingStarts) {
    struct Case {
        const char* name;
        uint32_t offered;
        bool showsCursor;
        uint32_t asked; // 0: no cursor mode asked for
    } cases[] = {
        {"metadata offered", 7, false, 4},
        {"no metadata, cursor shown", 3, true, 2},
        {"no metadata, cursor hidden", 3, false, 1},
        {"no cursor modes at all", 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        portal.script.cursorModes = c.offered;
        // Emptied so that a value from the case before cannot pass for this one. With no modes
        // offered the key must be absent, which reads as 0.
        portal.selected.clear();
        ASSERT_EQ(pick(PickerMode::singleDisplay, c.showsCursor).kind, PickerAnswer::Kind::picked);
        EXPECT_EQ(portal.selected.value(QStringLiteral("cursor_mode")).toUInt(), c.asked);
        EXPECT_EQ(portal.selected.value(QStringLiteral("types")).toUInt(), 1u);
        EXPECT_FALSE(portal.selected.value(QStringLiteral("multiple")).toBool());
    }
}

TEST_F(PortalClient, TheCursorSwitchesLiveOnlyWhereItIsMetadata) {
    struct Case {
        const char* name;
        uint32_t offered;
        bool switches;
    } cases[] = {{"metadata", 7, true}, {"embedded by the desktop", 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        portal.script.cursorModes = c.offered;
        const PickerAnswer answer = pick(PickerMode::singleDisplay, true);
        ASSERT_EQ(answer.kind, PickerAnswer::Kind::picked);
        record(answer.filter, QSize(640, 400));
        StreamConfiguration off;
        off.width = 640;
        off.height = 400;
        off.minimumFrameInterval = MediaTime(1, 30);
        off.showsCursor = false;
        // An embedded cursor is already part of the desktop's pictures, so it cannot be taken out
        // while recording and the update must throw. The stream still stops in the ordinary way
        // afterwards.
        if (c.switches) {
            EXPECT_NO_THROW(runTask(stream->updateConfiguration(off)));
        } else {
            EXPECT_THROW(runTask(stream->updateConfiguration(off)), Error);
        }
        runTask(stream->stopCapture());
        stream.reset();
    }
}

TEST_F(PortalClient, AWindowsSizeComesFromItsPicturesAndFollowsThem) {
    // Source type 2 is a window, and the same number must appear in the types the client asks for.
    portal.script.sourceType = 2;
    const PickerAnswer answer = pick(PickerMode::singleWindow);
    ASSERT_EQ(answer.kind, PickerAnswer::Kind::picked);
    EXPECT_EQ(portal.selected.value(QStringLiteral("types")).toUInt(), 2u);
    ASSERT_EQ(answer.filter.kind, ContentFilter::Kind::window);
    EXPECT_EQ(answer.filter.contentRect.size(), QSizeF(640, 400));

    record(answer.filter, QSize(640, 400));
    source.send(Qt::green);
    ASSERT_TRUE(collector->waitFor([](auto& s, size_t) { return !completeFrames(s).empty(); }));
    // Frames up to here show the old size. Only a later one counts, and the count also makes sure
    // that back() has a frame to return.
    const size_t before = completeCount();
    source.resize(QSize(800, 500));
    ASSERT_TRUE(collector->waitFor([&](auto& s, size_t) {
        // Each check sends another picture, so the wait does not hang on a single one getting
        // through while the format changes.
        source.send(Qt::blue);
        const auto frames = completeFrames(s);
        return frames.size() > before &&
               frames.back().attachments.front().contentRect->size() == QSizeF(800, 500);
    }));
    // Frames keep the configured size; the content's rectangle follows.
    const SampleBuffer last = completeFrames(collector->samples()).back();
    EXPECT_EQ(last.pixels->width(), 640);
    EXPECT_EQ(last.pixels->height(), 400);
    // The middle pixel, at four bytes each with blue first and red third. The 800 by 500 picture
    // has the same shape as the 640 by 400 frame, so it fills the frame at a scale of 0.8.
    const uint8_t* p = last.pixels->row(200) + 320 * 4;
    EXPECT_GT(p[0], 200); // blue
    EXPECT_LT(p[2], 50);
    // Still moments bring idle frames of our own.
    ASSERT_TRUE(collector->waitFor([](auto& s, size_t) {
        return std::any_of(s.begin(), s.end(), [](const SampleBuffer& f) {
            return f.attachments.front().status == int(FrameStatus::idle);
        });
    }));
}

TEST_F(PortalClient, AStillSourceGivesItsPictureThroughTheStreamsNewFormat) {
    // The only picture is the one that came while the chooser answered; the
    // stream's start asks for a new rate, and the picture must survive it.
    const PickerAnswer answer = pick(PickerMode::singleDisplay);
    ASSERT_EQ(answer.kind, PickerAnswer::Kind::picked);
    // Nothing is sent from here on: the timer in pick() is gone, so a complete frame can only hold
    // the red picture from the pick.
    record(answer.filter, QSize(640, 400));
    ASSERT_TRUE(collector->waitFor([](auto& s, size_t) { return !completeFrames(s).empty(); }));
    const SampleBuffer first = completeFrames(collector->samples()).front();
    const uint8_t* p = first.pixels->row(200) + 320 * 4;
    EXPECT_GT(p[2], 200); // red
    EXPECT_LT(p[0], 50);
    EXPECT_EQ(first.attachments.front().contentRect, QRectF(0, 0, 640, 400));
}

// An area: the monitor chosen in the desktop's dialog, then a rectangle
// dragged over a still of it; the stream is that part of its pictures.
TEST_F(PortalClient, AnAreaIsARectangleOfTheMonitorsStream) {
    portal.script.size = QSize(640, 400);
    e2e::AreaSelectionAnswer selection({{"drag", "100", "80", "600", "480"}});
    const PickerAnswer answer = pick(PickerMode::singleArea);
    ASSERT_TRUE(selection.answered());
    ASSERT_EQ(answer.kind, PickerAnswer::Kind::picked)
        << (answer.error ? answer.error->description().toStdString() : "");
    ASSERT_TRUE(answer.filter.area);
    const QRectF area = *answer.filter.area;
    EXPECT_EQ(answer.filter.contentRect, area);
    EXPECT_TRUE(QRectF(0, 0, 640, 400).contains(area)) << area.x() << "," << area.y();
    const QSize pixels = (area.size() * answer.filter.pointPixelScale).toSize();
    ASSERT_FALSE(pixels.isEmpty());
    EXPECT_LT(pixels.width(), 640);
    EXPECT_EQ(pixels.width() % 2, 0);
    EXPECT_EQ(pixels.height() % 2, 0);

    record(answer.filter, pixels);
    source.send(Qt::green);
    ASSERT_TRUE(collector->waitFor([](auto& s, size_t) { return !completeFrames(s).empty(); }));
    const SampleBuffer first = completeFrames(collector->samples()).front();
    EXPECT_EQ(first.pixels->width(), pixels.width());
    EXPECT_EQ(first.pixels->height(), pixels.height());
    EXPECT_EQ(first.attachments.front().contentRect, area);
}

// The last area offered again, drawn over the still with handles: Enter
// takes it as it is; a handle dragged adjusts it, and a click inside takes
// that. The still of 640 × 400 fills the 1920 × 1080 screen, three to one
// across.
TEST_F(PortalClient, TheLastAreaIsOfferedAgainToTakeOrAdjust) {
    portal.script.size = QSize(640, 400);
    const QRectF last(100, 50, 200, 100);
    struct Case {
        const char* name;
        std::vector<QStringList> input;
        QRectF expected;
    } cases[] = {
        {"Enter takes it", {{"key", "Return"}}, last},
        {"its right edge dragged, then a click inside",
         {{"drag", "899", "300", "1199", "300"}, {"click", "600", "300"}},
         QRectF(100, 50, 300, 100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::AreaSelectionAnswer selection(c.input);
        const PickerAnswer answer = pick(PickerMode::singleArea, true, last);
        ASSERT_TRUE(selection.answered());
        ASSERT_EQ(answer.kind, PickerAnswer::Kind::picked)
            << (answer.error ? answer.error->description().toStdString() : "");
        ASSERT_TRUE(answer.filter.area);
        EXPECT_EQ(*answer.filter.area, c.expected);
        platform->picker().setActive(false);
    }
}

TEST_F(PortalClient, TheStreamEndsWhenTheSharingEnds) {
    struct Case {
        const char* name;
        bool nodeGoes; // else the desktop closes the session
        QString error;
    } cases[] = {
        {"the node goes away", true,
         QStringLiteral("The shared screen or window is no longer available.")},
        {"the desktop closes the session", false,
         QStringLiteral("The desktop ended the screen sharing.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new collector for each case, so that the error of the first is not counted in the
        // second. The old stream holds a plain pointer to the old collector and must be gone by
        // now.
        collector = std::make_shared<SampleCollector>();
        // The first case ends its source for good, so each case brings its own. pick() is not used
        // here because it sends from the fixture's source, not from this one.
        TestVideoSource own(QSize(320, 240));
        ASSERT_TRUE(own.ok());
        portal.script.node = own.node();
        QTimer pictures;
        QObject::connect(&pictures, &QTimer::timeout, [&] { own.send(Qt::red); });
        pictures.start(100);
        PickerConfiguration configuration;
        configuration.allowedModes = {PickerMode::singleDisplay};
        platform->picker().setDefaultConfiguration(configuration);
        const PickerAnswer answer =
            runTask(pickContent(platform->picker(), PickerMode::singleDisplay));
        ASSERT_EQ(answer.kind, PickerAnswer::Kind::picked);
        record(answer.filter, QSize(320, 240));
        ASSERT_TRUE(collector->waitFor([](auto& s, size_t) { return !completeFrames(s).empty(); }));
        // Stopped only once a frame has come through, and before the node goes, so that nothing is
        // sent to an ended source.
        pictures.stop();
        if (c.nodeGoes) {
            own.end();
        } else {
            portal.closeSession();
        }
        EXPECT_TRUE(e2e::waitUntil([&] { return !collector->errors().empty(); }, 10000));
        // The delegate hears of the end once, with the text for its cause.
        ASSERT_EQ(collector->errors().size(), 1u);
        EXPECT_EQ(collector->errors().front().description(), c.error);
        // Dropped while its source still lives, and before the next case replaces the collector.
        stream.reset();
    }
}
