#include "fixtures/Desktop.h"
#include "fixtures/TestWindow.h"
#include "platform/x11/AreaSelectionOverlay.h"
#include "platform/x11/X11ContentPicker.h"

#include <QPainter>
#include <QRasterWindow>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::test;

namespace {

struct Answers : PickerObserver {
    std::vector<ContentFilter> picked;
    int cancelled = 0;
    std::vector<Error> failed;

    void pickerDidCancel() override { ++cancelled; }
    void pickerDidUpdate(const ContentFilter& filter) override { picked.push_back(filter); }
    void pickerStartDidFail(const Error& error) override { failed.push_back(error); }
    // Adds up the three kinds of answer, so a cancel that follows a pick is noticed as well as a
    // repeated pick.
    size_t count() const { return picked.size() + size_t(cancelled) + failed.size(); }
};

class Picker : public ::testing::Test {
protected:
    void SetUp() override {
        if (!onTestDesktop()) {
            GTEST_SKIP() << "needs the test desktop";
        }
        picker.addObserver(&answers);
    }

    // Presents and waits until the overlay holds the pointer and keyboard.
    bool present(PickerMode mode) {
        picker.setDefaultConfiguration({{mode}, {}, false});
        picker.setActive(true);
        // The spy's wait reports only signals that arrive while it runs the event loop, so
        // presented has to be emitted after present has returned.
        QSignalSpy presented(&picker, &x11::X11ContentPicker::presented);
        picker.present(mode);
        return presented.wait(5000);
    }
    static void movePointer(QPoint p) {
        runTool(QStringLiteral("xdotool"),
                {"mousemove", QString::number(p.x()), QString::number(p.y())});
    }
    // Moves the pointer and waits until the picker highlights something else.
    bool pointAt(QPoint p) {
        // Succeeds only if the highlight changes: moving between two points with the same
        // highlight would time out and return false. Use movePointer where no change is expected.
        QSignalSpy changed(&picker, &x11::X11ContentPicker::highlightChanged);
        movePointer(p);
        return changed.wait(5000);
    }
    void click(int button) {
        runTool(QStringLiteral("xdotool"), {"click", QString::number(button)});
    }
    // Waits for the answer, then makes sure no second one follows.
    void waitForAnswer() {
        ASSERT_TRUE(QTest::qWaitFor([&] { return answers.count() > 0; }, 5000));
        QTest::qWait(150);
        EXPECT_EQ(answers.count(), 1u);
        EXPECT_FALSE(picker.isPresenting());
    }

    // Declared before the picker and so destroyed after it, which keeps the observer's address
    // valid for as long as the picker exists.
    Answers answers;
    x11::X11ContentPicker picker;
};

class OwnWindow : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(QRect(QPoint(), size()), Qt::darkCyan);
    }
};

TEST_F(Picker, AClickPicksTheWindowUnderThePointerNeverOneOfOurs) {
    TestWindow target(QRect(300, 250, 500, 350), 0x996633, QStringLiteral("Target window"));
    ASSERT_TRUE(target.waitViewable());
    // One of ours, over part of the target and part of the empty desktop.
    OwnWindow ours;
    // This covers x from 650 to 950 and y from 400 to 550, while the target ends near x = 800. The
    // point (700, 450) is therefore over both windows and (900, 450) over ours alone.
    ours.setGeometry(650, 400, 300, 150);
    ours.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ours));

    movePointer(QPoint(1800, 900)); // nothing there
    ASSERT_TRUE(present(PickerMode::singleWindow));
    const QRect frame = target.frame();
    EXPECT_FALSE(picker.highlighted().has_value());
    // The highlight goes from nothing to the target, to nothing and back to the target, so each
    // pointAt has a change to wait for.
    ASSERT_TRUE(pointAt(QPoint(700, 450))); // ours, over the target
    ASSERT_TRUE(picker.highlighted().has_value());
    EXPECT_EQ(picker.highlighted()->includedWindows.front().id.value, target.id());
    ASSERT_TRUE(pointAt(QPoint(900, 450))); // ours alone
    EXPECT_FALSE(picker.highlighted().has_value());
    ASSERT_TRUE(pointAt(QPoint(700, 450)));
    click(1);
    waitForAnswer();
    ASSERT_EQ(answers.picked.size(), 1u);
    const ContentFilter& filter = answers.picked.front();
    EXPECT_EQ(filter.kind, ContentFilter::Kind::window);
    ASSERT_EQ(filter.includedWindows.size(), 1u);
    EXPECT_EQ(filter.includedWindows.front().id.value, target.id());
    EXPECT_EQ(filter.includedWindows.front().title, QStringLiteral("Target window"));
    EXPECT_EQ(filter.contentRect, QRectF(frame));
    EXPECT_EQ(filter.includedWindows.front().frame, QRectF(frame));
    EXPECT_DOUBLE_EQ(filter.pointPixelScale, 1.0);
}

TEST_F(Picker, AClickInDisplayModePicksTheDisplay) {
    // The pointer is put on the display before presenting, because the test expects a highlight
    // without any further move.
    movePointer(QPoint(960, 540));
    ASSERT_TRUE(present(PickerMode::singleDisplay));
    ASSERT_TRUE(picker.highlighted().has_value());
    click(1);
    waitForAnswer();
    ASSERT_EQ(answers.picked.size(), 1u);
    const ContentFilter& filter = answers.picked.front();
    EXPECT_EQ(filter.kind, ContentFilter::Kind::display);
    ASSERT_EQ(filter.includedDisplays.size(), 1u);
    EXPECT_FALSE(filter.includedDisplays.front().name.isEmpty());
    EXPECT_EQ(filter.contentRect, QRectF(0, 0, 1920, 1080));
}

// The display under the pointer, named for people, is picked with Enter as
// with a click; a window too.
TEST_F(Picker, EnterPicksWhatIsUnderThePointer) {
    movePointer(QPoint(960, 540));
    ASSERT_TRUE(present(PickerMode::singleDisplay));
    ASSERT_TRUE(picker.highlighted().has_value());
    EXPECT_EQ(picker.highlightLabel(), u"Display 1");
    runTool(QStringLiteral("xdotool"), {"keydown", "Return", "sleep", "0.1", "keyup", "Return"});
    waitForAnswer();
    ASSERT_EQ(answers.picked.size(), 1u);
    EXPECT_EQ(answers.picked.front().kind, ContentFilter::Kind::display);
    EXPECT_EQ(answers.picked.front().contentRect, QRectF(0, 0, 1920, 1080));

    answers = {};
    TestWindow target(QRect(300, 250, 500, 350), 0x996633, QStringLiteral("Enter target"));
    ASSERT_TRUE(target.waitViewable());
    movePointer(QPoint(500, 400));
    ASSERT_TRUE(present(PickerMode::singleWindow));
    EXPECT_EQ(picker.highlightLabel(), u"Enter target");
    runTool(QStringLiteral("xdotool"),
            {"keydown", "KP_Enter", "sleep", "0.1", "keyup", "KP_Enter"});
    waitForAnswer();
    ASSERT_EQ(answers.picked.size(), 1u);
    EXPECT_EQ(answers.picked.front().includedWindows.front().id.value, target.id());
}

TEST(PickerLabels, AMonitorIsNamedAsItNamesItself) {
    const struct {
        const char* manufacturer;
        const char* model;
        int number;
        const char* label;
    } cases[] = {
        {"", "", 1, "Display 1"},
        {"Dell Inc.", "", 2, "Display 2"},
        {"Dell Inc.", "DELL U2415", 1, "Dell Inc. DELL U2415"},
        {"DEL", "DEL U2415", 1, "DEL U2415"},
        {"", "  LG HDR 4K ", 3, "LG HDR 4K"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(x11::X11ContentPicker::displayLabel(c.manufacturer, c.model, c.number), c.label);
    }
}

TEST_F(Picker, EscapeOrARightClickCancels) {
    const std::vector<QStringList> cancels = {{"key", "Escape"}, {"click", "3"}};
    for (const QStringList& cancel : cancels) {
        SCOPED_TRACE(cancel.join(' ').toStdString());
        // Without the reset the second round would count the first round's cancel too. Assigning
        // in place keeps the address that the picker has registered.
        answers = {};
        ASSERT_TRUE(present(PickerMode::singleWindow));
        runTool(QStringLiteral("xdotool"), cancel);
        waitForAnswer();
        EXPECT_EQ(answers.cancelled, 1);
    }
}

TEST_F(Picker, AKeyboardHeldElsewhereMeansThePickerCannotStart) {
    auto other = x11::X11Connection::open();
    // The X server lets one client at a time grab the keyboard, so a grab from a second connection
    // makes the picker's own fail. That connection must stay open until the answer has come, as
    // closing it releases the grab.
    x11::XcbReply<xcb_grab_keyboard_reply_t> grab(
        xcb_grab_keyboard_reply(other->get(),
                                xcb_grab_keyboard(other->get(), 0, other->root(), XCB_CURRENT_TIME,
                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                nullptr));
    ASSERT_TRUE(grab && grab->status == XCB_GRAB_STATUS_SUCCESS);
    picker.setActive(true);
    // Called directly because the fixture's present would wait its full five seconds for a signal
    // that a failed start does not give.
    picker.present(PickerMode::singleDisplay);
    waitForAnswer();
    ASSERT_EQ(answers.failed.size(), 1u);
    EXPECT_TRUE(answers.failed.front().description().startsWith(
        QStringLiteral("The picker could not start")))
        << answers.failed.front().description().toStdString();
}

// An area pick: a drag over the screen, then the same area offered again,
// taken with Enter or adjusted by a handle; its sides always even.
class AreaPicker : public Picker {
protected:
    // Presents an area pick and waits until the selection holds the pointer.
    bool presentArea(std::optional<QRectF> offered = std::nullopt) {
        PickerConfiguration configuration;
        configuration.allowedModes = {PickerMode::singleArea};
        configuration.offeredArea = offered;
        picker.setDefaultConfiguration(configuration);
        picker.setActive(true);
        picker.present(PickerMode::singleArea);
        const bool shown = QTest::qWaitFor(
            [&] { return picker.areaSelection() && picker.areaSelection()->isExposed(); }, 5000);
        // The grab follows the expose.
        QTest::qWait(200);
        return shown;
    }
    static void drag(QPoint from, QPoint to) {
        runTool(QStringLiteral("xdotool"),
                {"mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown",
                 "1", "mousemove", QString::number((from.x() + to.x()) / 2),
                 QString::number((from.y() + to.y()) / 2), "mousemove", QString::number(to.x()),
                 QString::number(to.y()), "mouseup", "1"});
    }
    QRectF pickedArea() {
        waitForAnswer();
        if (answers.picked.size() != 1 || !answers.picked.front().area) {
            ADD_FAILURE() << "no area was picked";
            return {};
        }
        const ContentFilter& filter = answers.picked.front();
        EXPECT_EQ(filter.kind, ContentFilter::Kind::display);
        EXPECT_EQ(filter.contentRect, *filter.area);
        EXPECT_EQ(filter.includedDisplays.size(), 1u);
        return *filter.area;
    }
};

TEST_F(AreaPicker, ADragPicksItsRectangleWithEvenSides) {
    ASSERT_TRUE(presentArea());
    // Both end pixels: 302 × 203, the height down to 202.
    drag(QPoint(400, 300), QPoint(701, 502));
    EXPECT_EQ(pickedArea(), QRectF(400, 300, 302, 202));
}

TEST_F(AreaPicker, TheLastAreaIsOfferedAgainToTakeOrAdjust) {
    const QRectF last(400, 300, 302, 202);
    ASSERT_TRUE(presentArea(last));
    runTool(QStringLiteral("xdotool"), {"key", "Return"});
    EXPECT_EQ(pickedArea(), last);

    answers = {};
    ASSERT_TRUE(presentArea(last));
    // The right edge's handle, 100 pixels further right; then a click inside.
    drag(QPoint(701, 400), QPoint(801, 400));
    QTest::qWait(100);
    EXPECT_EQ(answers.count(), 0u);
    movePointer(QPoint(500, 400));
    click(1);
    EXPECT_EQ(pickedArea(), QRectF(400, 300, 402, 202));

    answers = {};
    ASSERT_TRUE(presentArea(last));
    // A drag outside it replaces it.
    drag(QPoint(100, 100), QPoint(299, 199));
    EXPECT_EQ(pickedArea(), QRectF(100, 100, 200, 100));
}

TEST_F(AreaPicker, EscapeOrARightClickCancels) {
    for (const QStringList& cancel :
         {QStringList{"key", "Escape"}, QStringList{"mousemove", "600", "600", "click", "3"}}) {
        answers = {};
        ASSERT_TRUE(presentArea(QRectF(400, 300, 302, 202)));
        runTool(QStringLiteral("xdotool"), cancel);
        waitForAnswer();
        EXPECT_EQ(answers.cancelled, 1) << cancel.join(' ').toStdString();
    }
}

} // namespace
