// The drawing toolbar: its window, its controls as a screen reader reaches
// them, and its status line.
#include "QmlHarness.h"
#include "SessionFixture.h"
#include "presentation/PresentationToolbar.h"

#include <QQuickItem>
#include <functional>

namespace quillet::test {
namespace {

// Every test starts with a running session and its toolbar loaded. The base SetUp has to come
// first, then start(), because the toolbar and its root item are looked up right after.
class Toolbar : public SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        start();
        ASSERT_TRUE(session.toolbar());
        root = session.toolbar()->rootObject();
        ASSERT_TRUE(root);
    }
    // Reads the property as QML holds it at that moment, so call it again after each change of the
    // session.
    QString text(const char* name) { return child(root, name)->property("text").toString(); }

    // Not owned here. It points into the toolbar of the latest start, so a test that starts the
    // session again must fetch it anew.
    QQuickItem* root = nullptr;
};

TEST_F(Toolbar, IsAFloatingBarThatNeverTakesTheFocus) {
    PresentationToolbar& window = *session.toolbar();
    // The placement test below depends on this size: its expected origins are worked out from 490
    // by 78.
    EXPECT_EQ(window.size(), QSize(490, 78));
    EXPECT_TRUE(window.flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(window.flags().testFlag(Qt::BypassWindowManagerHint));
    EXPECT_TRUE(window.flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(root->width(), 490);
}

// The bar is centred across the area and leaves 24 below it. For 1920x1080: x = (1920 - 490) / 2 =
// 715 and y = 1080 - 78 - 24 = 978. The area's own offset counts: on the screen starting at 1920,
// x = 1920 + (1280 - 490) / 2 = 2315. In the second case 28 + 1052 gives the same bottom edge,
// 1080, hence the same origin.
TEST(ToolbarPlacement, CentredAboveTheBottomOfTheUsableArea) {
    const std::pair<QRect, QPoint> cases[] = {
        {QRect(0, 0, 1920, 1080), QPoint(715, 978)},
        {QRect(0, 28, 1920, 1052), QPoint(715, 978)},
        {QRect(1920, 0, 1280, 1024), QPoint(2315, 922)},
        {QRect(0, 0, 1920, 1040), QPoint(715, 938)},
    };
    for (const auto& [available, origin] : cases) {
        EXPECT_EQ(PresentationToolbar::originOn(available), origin) << available.x();
    }
}

// Every control has its accessible name and answers the press action.
TEST_F(Toolbar, EveryControlAnswersThePressAction) {
    struct Case {
        const char* item;
        const char* name;
        std::function<void(PresentationSession&)> before;
        std::function<bool(PresentationSession&)> pressed;
    };
    int stops = 0;
    session.onStop = [&] { ++stops; };
    const auto tool = [](PresentationTool t) {
        return [t](PresentationSession& s) { return s.tool() == t; };
    };
    const auto nothing = [](PresentationSession&) {};
    const auto drawnMark = [this](PresentationSession& s) {
        s.select(PresentationTool::pen);
        drawWithoutRelease(2);
        s.endMark();
    };
    const Case cases[] = {
        {"tool_laser", "Laser", nothing, tool(PresentationTool::laser)},
        {"tool_pen", "Pen", nothing, tool(PresentationTool::pen)},
        {"tool_arrow", "Arrow", nothing, tool(PresentationTool::arrow)},
        {"tool_rectangle", "Rectangle", nothing, tool(PresentationTool::rectangle)},
        {"tool_circle", "Circle", nothing, tool(PresentationTool::circle)},
        {"tool_hand", "Hand", nothing, tool(PresentationTool::hand)},
        {"tool_interact", "Interact", nothing, tool(PresentationTool::interact)},
        {"undoButton", "Undo drawing", drawnMark,
         [](PresentationSession& s) { return s.timeline().marks.back().ended.has_value(); }},
        {"clearButton", "Clear drawings", drawnMark,
         [](PresentationSession& s) { return s.timeline().marks.back().ended.has_value(); }},
        {"doneButton", "Done", [](PresentationSession& s) { s.select(PresentationTool::pen); },
         tool(PresentationTool::interact)},
        {"stopButton", "Stop recording and save", nothing,
         [&](PresentationSession&) {
             QCoreApplication::processEvents();
             return stops == 1;
         }},
    };
    for (const Case& c : cases) {
        QQuickItem* item = child(root, c.item);
        EXPECT_EQ(accessibleName(item), c.name);
        c.before(session);
        accessiblePress(item);
        EXPECT_TRUE(c.pressed(session)) << c.name;
    }
    EXPECT_EQ(accessibleDescription(child(root, "doneButton")),
              "Return to interacting with your desktop");
    EXPECT_EQ(accessibleDescription(child(root, "tool_interact")), "Selected");
    EXPECT_EQ(accessibleDescription(child(root, "tool_pen")), "");
    // A tool's tip says what it does, not only its name.
    EXPECT_EQ(child(root, "tool_hand")->property("toolTipText").toString(),
              u"Hand: a pointing hand follows the pointer");
}

TEST_F(Toolbar, TheStatusLineFollowsTheSession) {
    struct Case {
        std::function<void(PresentationSession&)> change;
        const char* status;
        const char* hint;
    };
    const Case cases[] = {
        {[](PresentationSession&) {}, "Drawing · Interact", "Drag this bar to move"},
        {[](PresentationSession& s) { s.select(PresentationTool::pen); }, "Drawing · Pen",
         "Esc  Interact   Ctrl+Z  Undo"},
        {[](PresentationSession& s) { s.select(PresentationTool::rectangle); },
         "Drawing · Rectangle", "Esc  Interact   Ctrl+Z  Undo"},
        {[](PresentationSession& s) { s.select(PresentationTool::laser); }, "Drawing · Laser",
         "Drag this bar to move"},
        {[](PresentationSession& s) { s.escape(); }, "Drawing · Interact", "Drag this bar to move"},
    };
    for (const Case& c : cases) {
        c.change(session);
        EXPECT_EQ(text("statusText"), c.status);
        EXPECT_EQ(text("hintText"), c.hint);
    }
    EXPECT_EQ(accessibleName(child(root, "statusText")), "Drawing · Interact");
}

TEST_F(Toolbar, TheLimitMessageTakesTheStatusLine) {
    // Without a recovery copy: the writes of a full timeline take a while.
    start(QRectF(0, 0, 640, 480), false);
    // The second start may have built another toolbar, so the root item from SetUp must not be
    // used any longer.
    root = session.toolbar()->rootObject();
    session.select(PresentationTool::laser);
    // The tick count is taken from the session's own limit, so the test still reaches it when the
    // constant changes.
    tick(int(PresentationSession::sampleLimit));
    EXPECT_EQ(text("statusText"), "Annotation limit reached. Save this recording to continue.");
}

TEST_F(Toolbar, AHiddenSessionDisablesTheTools) {
    session.setVisible(false);
    for (const char* name :
         {"tool_interact", "tool_pen", "undoButton", "clearButton", "doneButton", "stopButton"}) {
        EXPECT_FALSE(child(root, name)->isEnabled()) << name;
    }
    // Showing the session again has to undo the disabling; otherwise the bar would come back with
    // dead controls.
    session.setVisible(true);
    EXPECT_TRUE(child(root, "tool_pen")->isEnabled());
}

} // namespace
} // namespace quillet::test
