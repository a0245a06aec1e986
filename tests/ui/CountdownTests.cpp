// The countdown before a recording, on the test desktop's X server: its
// digits, its end off the screen, and Escape.

#include "platform/x11/X11DesktopShell.h"
#include "ui/CountdownSetting.h"
#include "ui/CountdownWindow.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

using namespace quillet;

namespace {

class Countdown : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "needs an X server (scripts/desktop run)";
        }
    }
    // The screen's pixel in the middle of `rect`.
    static QColor pixelAt(QPoint p) {
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, p.x(), p.y(), 1, 1)
            .toImage()
            .pixelColor(0, 0);
    }
    x11::X11DesktopShell shell;
};

TEST_F(Countdown, ItCountsDownInTheMiddleAndIsGoneBeforeItSaysZero) {
    const QRect over(200, 100, 800, 600);
    CountdownWindow countdown(shell, over, 2);
    QSignalSpy finished(&countdown, &CountdownWindow::finished);
    countdown.begin();
    ASSERT_TRUE(QTest::qWaitFor([&] { return countdown.isExposed(); }, 5000));
    EXPECT_EQ(countdown.geometry().center(), over.center());
    EXPECT_EQ(countdown.remaining(), 2);
    QTest::qWait(300);
    // The dark square is on the screen.
    EXPECT_LT(pixelAt(countdown.geometry().topLeft() + QPoint(40, 40)).lightness(), 80);
    ASSERT_TRUE(QTest::qWaitFor([&] { return countdown.remaining() == 1; }, 2000));
    ASSERT_TRUE(finished.wait(3000));
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_FALSE(countdown.isVisible());
    // What a recording's first frame would read: the desktop, not the square.
    EXPECT_NE(pixelAt(countdown.geometry().topLeft() + QPoint(40, 40)), QColor(0, 0, 0));
}

TEST_F(Countdown, EscapeOrACancelEndsItWithoutReachingZero) {
    for (const bool escape : {true, false}) {
        CountdownWindow countdown(shell, QRect(0, 0, 1920, 1080), 5);
        QSignalSpy finished(&countdown, &CountdownWindow::finished);
        countdown.begin();
        ASSERT_TRUE(QTest::qWaitFor([&] { return countdown.isExposed(); }, 5000));
        QTest::qWait(300);
        if (escape) {
            QProcess::execute(QStringLiteral("xdotool"), {"key", "Escape"});
        } else {
            countdown.cancel();
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 2000)) << escape;
        EXPECT_FALSE(finished.at(0).at(0).toBool());
        EXPECT_GT(countdown.remaining(), 3);
        EXPECT_FALSE(countdown.isVisible());
        // Once.
        countdown.cancel();
        QTest::qWait(100);
        EXPECT_EQ(finished.count(), 1);
    }
}

TEST_F(Countdown, TheSettingIsOneOfItsChoicesAndRemembered) {
    QStandardPaths::setTestModeEnabled(true);
    QSettings().clear();
    EXPECT_EQ(CountdownSetting::stored(), 0);
    CountdownSetting setting;
    EXPECT_EQ(setting.seconds(), 0);
    for (const auto& [asked, kept] : {std::pair{5, 5}, {7, 5}, {10, 10}, {-3, 10}, {3, 3}}) {
        setting.setSeconds(asked);
        EXPECT_EQ(setting.seconds(), kept) << asked;
        EXPECT_EQ(CountdownSetting::stored(), kept) << asked;
    }
    QSettings().clear();
}

} // namespace
