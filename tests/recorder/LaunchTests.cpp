#include "app/LaunchPlan.h"
#include "app/SingleInstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace quillet {
namespace {

struct LaunchCase {
    QStringList arguments;
    std::vector<SelfCheck> selfChecks;
    bool showPanel;
};

TEST(Launch, SwitchesStartSelfChecksAndThePrefixHidesThePanel) {
    using enum SelfCheck;
    const LaunchCase cases[] = {
        {{"quillet"}, {}, true},
        {{"quillet", "--verify-interface"}, {interface}, false},
        {{"quillet", "--verify-unknown"}, {}, false},
        {{"quillet", "--verify"}, {}, true},
        {{"quillet", "--verify-camera-stop", "--verify-live-controls"},
         {cameraStop, liveControls},
         false},
        {{"quillet", "--verify-interface", "--verify-window-controls", "--verify-live-controls",
          "--verify-camera-stop", "--verify-presentation", "--verify-presentation"},
         {presentation, cameraStop, liveControls, windowControls, interface},
         false},
        {{"quillet", "--verify-presentation=1"}, {}, false},
        {{"/opt/--verify-/quillet"}, {}, true},
    };
    for (const LaunchCase& c : cases) {
        const LaunchPlan plan = planLaunch(c.arguments);
        EXPECT_EQ(plan.selfChecks, c.selfChecks) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(plan.showPanel, c.showPanel) << c.arguments.join(' ').toStdString();
    }
}

TEST(Launch, ASecondInstanceAsksTheFirstToReopen) {
    QTemporaryDir folder;
    const QString name = folder.path() + "/quillet-test.socket";
    auto first = std::make_unique<SingleInstance>(name);
    ASSERT_TRUE(first->claim());
    int reopened = 0;
    QObject::connect(first.get(), &SingleInstance::reopenRequested, [&] { ++reopened; });

    SingleInstance second(name);
    EXPECT_FALSE(second.claim());
    QElapsedTimer clock;
    clock.start();
    while (reopened == 0 && clock.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_EQ(reopened, 1);

    // Whatever a Quillet that ended badly left at the path does not block a
    // new one.
    first.reset();
    QFile leftover(name);
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    SingleInstance third(name);
    EXPECT_TRUE(third.claim());
}

// One instance per user and display, however the display is spelled.
TEST(Launch, TheInstanceIsKeyedOnTheDisplayNotItsSpelling) {
    const QString runtime = QStringLiteral("/run/user/1000");
    const auto key = [&](const char* x11, const char* wayland = "") {
        return SingleInstance::displayKey(QString::fromLatin1(x11), QString::fromLatin1(wayland),
                                          runtime);
    };
    for (const char* same : {":0.0", "unix:0", "localhost:0", ":0.1"}) {
        EXPECT_EQ(key(same), key(":0")) << same;
    }
    EXPECT_NE(key(":1"), key(":0"));
    EXPECT_NE(key("otherhost:0"), key(":0"));
    EXPECT_EQ(key(":0", "wayland-0"), key("", "/run/user/1000/wayland-0"));
    EXPECT_NE(key(":0", "wayland-0"), key(":0"));
}

TEST(Launch, WithoutADisplayItSaysSoAndEnds) {
    QProcess quillet;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(QString::fromLatin1(name));
    }
    quillet.setProcessEnvironment(environment);
    quillet.start(QStringLiteral(QUILLET_BINARY), {});
    ASSERT_TRUE(quillet.waitForFinished(10000));
    EXPECT_EQ(quillet.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(quillet.exitCode(), 1);
    EXPECT_EQ(quillet.readAllStandardError(),
              "Quillet needs a graphical session: no X11 or Wayland display was found.\n");
}

} // namespace
} // namespace quillet
