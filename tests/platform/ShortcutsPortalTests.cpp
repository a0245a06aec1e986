// The system-wide keys through the desktop portal, against a scripted portal
// on a bus of the test's own: the answers of a desktop that offers them
// (KDE Plasma, newer GNOME), and of one that does not (GNOME 43).

#include "ScriptedShortcutsPortal.h"
#include "platform/wayland/PortalGlobalShortcuts.h"
#include "ui/ShortcutSettings.h"

#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

using namespace quillet;
using quillet::test::ScriptedShortcutsPortal;

namespace {

constexpr int waitMs = 5000;
using Kind = ShortcutState::Kind;

class ShortcutsPortal : public ::testing::Test {
protected:
    void SetUp() override {
        QStandardPaths::setTestModeEnabled(true);
        QSettings().clear();
    }
    void TearDown() override { QSettings().clear(); }
};

TEST_F(ShortcutsPortal, TheTriggerAskedForIsInTheShortcutsSpecificationsWords) {
    struct Case {
        QKeyCombination combination;
        QString trigger;
    };
    const Case cases[] = {
        {QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_R), "CTRL+ALT+r"},
        {QKeyCombination(Qt::ShiftModifier | Qt::MetaModifier, Qt::Key_F5), "SHIFT+LOGO+F5"},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_Print), "CTRL+Print"},
        {QKeyCombination::fromCombined(0), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wayland::PortalGlobalShortcuts::preferredTrigger(c.combination), c.trigger)
            << c.trigger.toStdString();
    }
}

TEST_F(ShortcutsPortal, WhereTheDesktopOffersThemTheKeysAreBoundInASessionAndDoTheirAction) {
    ScriptedShortcutsPortal portal;
    ASSERT_TRUE(portal.ok());
    portal.triggers.insert("toggle-pause", "Ctrl+Alt+Pause");
    wayland::PortalGlobalShortcuts shortcuts(portal.clientBus());
    ShortcutSettings settings(shortcuts);
    QSignalSpy triggered(&settings, &ShortcutSettings::triggered);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return shortcuts.state(ShortcutAction::toggleRecord).kind == Kind::bound; }, waitMs));
    EXPECT_EQ(portal.asked.value("toggle-record").toString(), "CTRL+ALT+r");
    EXPECT_EQ(portal.asked.value("toggle-pause").toString(), "CTRL+ALT+p");
    // No key is asked for the screenshot until the user gives one.
    EXPECT_FALSE(portal.asked.contains("screenshot-area"));
    EXPECT_EQ(shortcuts.state(ShortcutAction::screenshotArea).kind, Kind::off);
    // The desktop chose another trigger: the row says which.
    EXPECT_EQ(shortcuts.state(ShortcutAction::togglePause).trigger, "Ctrl+Alt+Pause");
    EXPECT_EQ(settings.rows()[1].toMap().value("message").toString(),
              "The desktop runs it with Ctrl+Alt+Pause.");
    EXPECT_EQ(settings.rows()[0].toMap().value("message").toString(), "");

    portal.activate("toggle-record");
    ASSERT_TRUE(QTest::qWaitFor([&] { return triggered.count() == 1; }, waitMs));
    EXPECT_EQ(triggered.at(0).at(0).value<ShortcutAction>(), ShortcutAction::toggleRecord);
    // A key of the session that is not ours to answer does nothing.
    portal.activate("something-else");
    QTest::qWait(200);
    EXPECT_EQ(triggered.count(), 1);

    // A new key for the screenshot binds again, with all three.
    const int calls = portal.bindCalls;
    EXPECT_TRUE(settings.press(2, Qt::Key_S, int(Qt::ControlModifier | Qt::AltModifier)));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return shortcuts.state(ShortcutAction::screenshotArea).kind == Kind::bound; },
        waitMs));
    EXPECT_GT(portal.bindCalls, calls);
    EXPECT_EQ(portal.asked.value("screenshot-area").toString(), "CTRL+ALT+s");
    EXPECT_EQ(portal.asked.size(), 3);
}

TEST_F(ShortcutsPortal, KeysTheUserDeclinesInTheDesktopsDialogAreOff) {
    ScriptedShortcutsPortal portal;
    ASSERT_TRUE(portal.ok());
    portal.bindResponse = 1;
    wayland::PortalGlobalShortcuts shortcuts(portal.clientBus());
    shortcuts.bind(ShortcutAction::toggleRecord,
                   QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_R));
    ASSERT_TRUE(QTest::qWaitFor([&] { return portal.bindCalls > 0; }, waitMs));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return shortcuts.state(ShortcutAction::toggleRecord).kind == Kind::off; }, waitMs));
}

TEST_F(ShortcutsPortal, WithoutThePortalsShortcutsEachRowSaysWhichCommandToBind) {
    ScriptedShortcutsPortal portal(false);
    ASSERT_TRUE(portal.ok());
    wayland::PortalGlobalShortcuts shortcuts(portal.clientBus());
    ShortcutSettings settings(shortcuts);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return shortcuts.state(ShortcutAction::toggleRecord).kind == Kind::manual; },
        waitMs));
    const QVariantList rows = settings.rows();
    EXPECT_EQ(rows[0].toMap().value("message").toString(),
              "Bind \"quillet --toggle-record\" in your desktop's keyboard settings.");
    EXPECT_EQ(rows[0].toMap().value("command").toString(), "quillet --toggle-record");
    EXPECT_EQ(rows[1].toMap().value("command").toString(), "quillet --toggle-pause");
    // No key asked, nothing to bind.
    EXPECT_EQ(rows[2].toMap().value("command").toString(), "");
    EXPECT_TRUE(settings.press(2, Qt::Key_S, int(Qt::ControlModifier | Qt::AltModifier)));
    EXPECT_EQ(settings.rows()[2].toMap().value("command").toString(), "quillet --screenshot-area");
}

} // namespace
