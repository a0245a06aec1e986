#include "platform/linux/PlatformLoader.h"
#include "recorder/Recorder.h"
#include "support/RunTask.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace quillet;
using Kind = PlatformChoice::Kind;

namespace {

struct LoaderCase {
    const char* name;
    PlatformEnvironment environment;
    Kind kind;
    const char* reasonPart; // unavailable only
};

} // namespace

TEST(PlatformLoader, ChoosesOnePlatformForEveryEnvironment) {
    // Each environment gives the forced platform, the session type, whether there is a Wayland and
    // an X11 display, and Qt's platform name. A forced value beats everything else, and a Wayland
    // display wins over an X11 one when no session type is set. An X11 display alone is not
    // enough: with Qt running offscreen the result is unavailable.
    const LoaderCase cases[] = {
        {"X11 session", {{}, "x11", false, true, "xcb"}, Kind::x11, ""},
        {"X11 display, no session type", {{}, {}, false, true, "xcb"}, Kind::x11, ""},
        {"Wayland session", {{}, "wayland", true, false, "wayland"}, Kind::wayland, ""},
        {"Wayland session, Qt on Xwayland", {{}, "wayland", true, true, "xcb"}, Kind::wayland, ""},
        {"Wayland display without a session type", {{}, {}, true, true, "xcb"}, Kind::wayland, ""},
        {"no display",
         {{}, "tty", false, false, "offscreen"},
         Kind::unavailable,
         "no X11 or Wayland display"},
        {"offscreen Qt on an X11 display",
         {{}, {}, false, true, "offscreen"},
         Kind::unavailable,
         "no X11 or Wayland display"},
        {"forced x11 on Wayland", {"x11", "wayland", true, true, "xcb"}, Kind::x11, ""},
        {"forced wayland on X11", {"wayland", "x11", false, true, "xcb"}, Kind::wayland, ""},
        {"forced none",
         {"none", "x11", false, true, "xcb"},
         Kind::unavailable,
         "QUILLET_PLATFORM=none"},
        {"forced nonsense",
         {"mir", "x11", false, true, "xcb"},
         Kind::unavailable,
         "it can be x11, wayland or none"},
    };
    for (const LoaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PlatformChoice choice = choosePlatform(c.environment);
        EXPECT_EQ(choice.kind, c.kind);
        if (c.kind == Kind::unavailable) {
            // Only a part of the reason is compared, so the wording around it may change without
            // breaking the table.
            EXPECT_TRUE(choice.reason.contains(QString::fromUtf8(c.reasonPart)))
                << choice.reason.toStdString();
        } else {
            EXPECT_TRUE(choice.reason.isEmpty());
        }
    }
}

TEST(PlatformLoader, WaylandLoadsTheWaylandPlatform) {
    const QByteArray display = qgetenv("DISPLAY");
    // Drawing layers stay above other windows on Wayland only through the
    // session's Xwayland.
    for (const bool xwayland : {false, true}) {
        SCOPED_TRACE(xwayland);
        if (xwayland) {
            qputenv("DISPLAY", ":99");
        } else {
            qunsetenv("DISPLAY");
        }
        const auto platform = loadPlatform(PlatformChoice{Kind::wayland, {}});
        EXPECT_EQ(platform->name(), u"wayland");
        EXPECT_EQ(platform->unavailableReason(), std::nullopt);
        EXPECT_EQ(platform->capture().supportsDrawingTools(), xwayland);
        EXPECT_EQ(platform->capture().drawingToolsUnavailableReason().isEmpty(), xwayland);
        EXPECT_TRUE(platform->shell().compositingManagerRunning());
        EXPECT_FALSE(platform->shell().watchPresses()->active());
    }
    if (display.isNull()) {
        qunsetenv("DISPLAY");
    } else {
        qputenv("DISPLAY", display);
    }
}

TEST(PlatformLoader, TheUnavailablePlatformsReasonReachesThePanelWhenRecordIsPressed) {
    const QString reason = QStringLiteral("There is no desktop session to record.");
    const auto platform = loadPlatform(PlatformChoice{Kind::unavailable, reason});
    EXPECT_EQ(platform->name(), u"none");
    EXPECT_EQ(platform->unavailableReason(), reason);
    Recorder recorder(platform->capture());
    test::runTask(recorder.start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.busy(); }, 5000));
    EXPECT_EQ(recorder.error(), QStringLiteral("Could not open capture picker: ") + reason);
    EXPECT_FALSE(recorder.recording());

    // Screenshots say the same, and nothing else breaks.
    EXPECT_FALSE(platform->capture().supportsDrawingTools());
    EXPECT_THROW(test::runTask(platform->screenshotTool().take(ScreenshotMode::screen,
                                                               ScreenshotScreens::underPointer)),
                 Error);
}
