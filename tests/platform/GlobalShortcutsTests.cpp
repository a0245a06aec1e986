// The system-wide keys on X11, pressed through XTest (xdotool) as a user
// would, in the test desktop.

#include "platform/x11/X11Connection.h"
#include "platform/x11/X11GlobalShortcuts.h"
#include "ui/ShortcutSettings.h"

#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

using namespace quillet;

namespace {

constexpr int waitMs = 5000;
const QKeyCombination ctrlAltR(Qt::ControlModifier | Qt::AltModifier, Qt::Key_R);
const QKeyCombination ctrlAltP(Qt::ControlModifier | Qt::AltModifier, Qt::Key_P);

// Presses keys through XTest while the event loop keeps serving the grabs.
void xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    ASSERT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, waitMs));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

// The activations heard within a moment of the keys going down.
int activationsAfter(QSignalSpy& spy, const QStringList& keys) {
    spy.clear();
    xdotool(keys);
    QTest::qWait(300);
    return int(spy.count());
}

class GlobalShortcutsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "needs an X server (scripts/desktop run)";
        }
    }
};

TEST_F(GlobalShortcutsTest, AGrabbedKeyWorksWhateverTheLockKeysAre) {
    x11::X11GlobalShortcuts shortcuts;
    QSignalSpy activated(&shortcuts, &GlobalShortcuts::activated);
    shortcuts.bind(ShortcutAction::toggleRecord, ctrlAltR);
    ASSERT_EQ(shortcuts.state(ShortcutAction::toggleRecord).kind, ShortcutState::Kind::bound);

    struct Case {
        const char* lock;
        QStringList keys;
        int activations;
    };
    const Case cases[] = {
        {"none", {"key", "ctrl+alt+r"}, 1},
        {"Num Lock", {"key", "Num_Lock", "key", "ctrl+alt+r", "key", "Num_Lock"}, 1},
        {"Caps Lock", {"key", "Caps_Lock", "key", "ctrl+alt+r", "key", "Caps_Lock"}, 1},
        {"both",
         {"key", "Num_Lock", "key", "Caps_Lock", "key", "ctrl+alt+r", "key", "Caps_Lock", "key",
          "Num_Lock"},
         1},
        // Another combination of the same key is someone else's.
        {"none, Shift too", {"key", "ctrl+alt+shift+r"}, 0},
        {"none, without Alt", {"key", "ctrl+r"}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(activationsAfter(activated, c.keys), c.activations) << c.lock;
    }
    activationsAfter(activated, {"key", "ctrl+alt+r"});
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.at(0).at(0).value<ShortcutAction>(), ShortcutAction::toggleRecord);

    // Cleared, the key is nobody's again.
    shortcuts.bind(ShortcutAction::toggleRecord, QKeyCombination::fromCombined(0));
    EXPECT_EQ(shortcuts.state(ShortcutAction::toggleRecord).kind, ShortcutState::Kind::off);
    EXPECT_EQ(activationsAfter(activated, {"key", "ctrl+alt+r"}), 0);
}

TEST_F(GlobalShortcutsTest, AKeyHeldDownDoesItsActionOnce) {
    x11::X11GlobalShortcuts shortcuts;
    QSignalSpy activated(&shortcuts, &GlobalShortcuts::activated);
    shortcuts.bind(ShortcutAction::togglePause, ctrlAltP);
    // Long enough for the server's auto-repeat (0.66 s delay by default).
    EXPECT_EQ(activationsAfter(activated,
                               {"keydown", "ctrl+alt+p", "sleep", "1.5", "keyup", "ctrl+alt+p"}),
              1);
}

// What the key starts (the picker, the area selection) grabs the keyboard
// while the key is still down: the shortcut's grab gives it back at once.
TEST_F(GlobalShortcutsTest, TheKeyboardIsFreeWhileTheKeyIsStillDown) {
    x11::X11GlobalShortcuts shortcuts;
    QSignalSpy activated(&shortcuts, &GlobalShortcuts::activated);
    shortcuts.bind(ShortcutAction::toggleRecord, ctrlAltR);
    xdotool({"keydown", "ctrl+alt+r"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return activated.count() == 1; }, waitMs));
    QTest::qWait(100);
    std::unique_ptr<x11::X11Connection> other = x11::X11Connection::open();
    xcb_connection_t* c = other->get();
    xcb_grab_keyboard_reply_t* grab =
        xcb_grab_keyboard_reply(c,
                                xcb_grab_keyboard(c, 0, other->root(), XCB_CURRENT_TIME,
                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                nullptr);
    const bool free = grab && grab->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(grab);
    xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    other->flush();
    xdotool({"keyup", "ctrl+alt+r"});
    EXPECT_TRUE(free) << "the keyboard stayed grabbed while the key was down";
}

// Another application holds the combination: the row says so, nothing of it
// is held, and the other keys are still had.
TEST_F(GlobalShortcutsTest, ACombinationAnotherApplicationHoldsIsReportedInItsRow) {
    QStandardPaths::setTestModeEnabled(true);
    QSettings().clear();

    std::unique_ptr<x11::X11Connection> other = x11::X11Connection::open();
    xcb_connection_t* c = other->get();
    // The other application's grab, as ours would be: R with Ctrl and Alt.
    const xcb_keycode_t r = [&] {
        // The keycode of "r" from the server's own keymap.
        const xcb_setup_t* setup = xcb_get_setup(c);
        xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
            c,
            xcb_get_keyboard_mapping(c, setup->min_keycode,
                                     uint8_t(setup->max_keycode - setup->min_keycode + 1)),
            nullptr);
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
        const int count = xcb_get_keyboard_mapping_keysyms_length(map);
        xcb_keycode_t found = 0;
        for (int i = 0; i < count && found == 0; ++i) {
            if (syms[i] == 'r') {
                found = xcb_keycode_t(setup->min_keycode + i / map->keysyms_per_keycode);
            }
        }
        std::free(map);
        return found;
    }();
    ASSERT_NE(r, 0);
    xcb_void_cookie_t cookie =
        xcb_grab_key_checked(c, 1, other->root(), XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, r,
                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
        const int code = error->error_code;
        std::free(error);
        FAIL() << "the other application's grab failed with X error " << code;
    }

    x11::X11GlobalShortcuts shortcuts;
    ShortcutSettings settings(shortcuts);
    QSignalSpy activated(&shortcuts, &GlobalShortcuts::activated);
    EXPECT_EQ(shortcuts.state(ShortcutAction::toggleRecord).kind, ShortcutState::Kind::taken);
    EXPECT_EQ(shortcuts.state(ShortcutAction::togglePause).kind, ShortcutState::Kind::bound);
    EXPECT_EQ(shortcuts.state(ShortcutAction::screenshotArea).kind, ShortcutState::Kind::off);
    const QVariantList rows = settings.rows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].toMap().value("key").toString(), "Ctrl+Alt+R");
    EXPECT_EQ(rows[0].toMap().value("message").toString(),
              "Ctrl+Alt+R is taken by another application.");
    EXPECT_EQ(rows[1].toMap().value("message").toString(), "");
    EXPECT_EQ(rows[2].toMap().value("key").toString(), "");

    // Not half held either: with Num Lock on the key still goes to the other.
    EXPECT_EQ(
        activationsAfter(activated, {"key", "Num_Lock", "key", "ctrl+alt+r", "key", "Num_Lock"}),
        0);
    // A new combination in the row is had, and remembered. (Not Ctrl+Alt+F9:
    // the server itself takes that to switch consoles.)
    EXPECT_TRUE(settings.press(0, Qt::Key_F9, int(Qt::ControlModifier | Qt::ShiftModifier)));
    EXPECT_EQ(shortcuts.state(ShortcutAction::toggleRecord).kind, ShortcutState::Kind::bound);
    EXPECT_EQ(settings.rows()[0].toMap().value("message").toString(), "");
    EXPECT_EQ(activationsAfter(activated, {"key", "ctrl+shift+F9"}), 1);
    EXPECT_EQ(QSettings().value("shortcuts/toggleRecord").toInt(),
              QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_F9).toCombined());
    // A key alone would be taken from every application that types it.
    EXPECT_FALSE(settings.press(0, Qt::Key_R, 0));
    EXPECT_FALSE(settings.press(0, Qt::Key_Control, int(Qt::ControlModifier)));
    xcb_ungrab_key(c, r, other->root(), XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
    other->flush();
    QSettings().clear();
}

} // namespace
