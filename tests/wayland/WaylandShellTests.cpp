// Quillet's entry point on GNOME: stock GNOME has no tray, so the panel is an
// ordinary window that a second launch brings back; with the AppIndicator
// extension the tray icon opens it. Each test runs in a process of its own
// (Qt decides once per process whether a tray exists).

#include "GnomeDriver.h"
#include "app/RecorderApp.h"
#include "app/SingleInstance.h"
#include "e2e/DesktopDriver.h"
#include "platform/linux/PlatformLoader.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QSystemTrayIcon>
#include <QWindow>
#include <gtest/gtest.h>

namespace quillet::e2e {
namespace {

constexpr const char* extension = "ubuntu-appindicators@ubuntu.com";

bool trayHostRuns() {
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(
        QStringLiteral("org.kde.StatusNotifierWatcher"));
}

QWindow* panelWindow() {
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        if (w->title() == u"Quillet") {
            return w;
        }
    }
    return nullptr;
}

bool panelShown() {
    QWindow* w = panelWindow();
    return w && w->isVisible() && w->isExposed();
}

QImage screenshot() {
    const QString path = QDir::tempPath() + "/quillet-shell-test.png";
    run(qEnvironmentVariable("QUILLET_DESKTOP_SCREENSHOT"), {path});
    QImage image(path);
    QFile::remove(path);
    return image;
}

// Where the top bar changed between two screenshots: the new tray icon.
QRect changedInTopBar(const QImage& before, const QImage& after) {
    QRect changed;
    for (int y = 0; y < 32 && y < after.height(); ++y) {
        for (int x = 0; x < after.width() && x < before.width(); ++x) {
            if (before.pixel(x, y) != after.pixel(x, y)) {
                changed |= QRect(x, y, 1, 1);
            }
        }
    }
    return changed;
}

TEST(GnomeWithoutTray, ThePanelOpensAsAWindowAndASecondLaunchBringsItBack) {
    if (!inGnomeDesktop()) {
        GTEST_SKIP() << "needs the GNOME desktop (scripts/gnome-desktop run)";
    }
    ASSERT_FALSE(trayHostRuns()) << "stock GNOME has no tray";
    EXPECT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    SingleInstance instance(SingleInstance::defaultName());
    ASSERT_EQ(instance.claim(QStringLiteral("show")), std::nullopt);
    const auto platform = loadPlatform();
    RecorderApp app(*platform, {QStringLiteral("quillet")});
    app.applicationDidFinishLaunching();
    instance.setHandler([&app](const QString& name) { return app.handleCommand(name); });

    ASSERT_TRUE(waitUntil(panelShown, 10000));
    QWindow* panel = panelWindow();
    EXPECT_FALSE(panel->flags() & Qt::FramelessWindowHint);
    // Qt draws the title bar itself on Wayland.
    EXPECT_GT(panel->frameMargins().top(), 0);

    // Closed as any window; Quillet keeps running and a second launch
    // brings the panel back and ends.
    panel->close();
    ASSERT_TRUE(waitUntil([&] { return !panelShown(); }, 5000));
    const ProcessResult second = run(QStringLiteral(QUILLET_BINARY), {}, 20000);
    EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_TRUE(waitUntil(panelShown, 10000));
    app.applicationWillTerminate();
}

TEST(GnomeWithTray, TheTrayIconOpensThePanel) {
    if (!inGnomeDesktop()) {
        GTEST_SKIP() << "needs the GNOME desktop (scripts/gnome-desktop run)";
    }
    // The AppIndicator extension, switched on as a user would, and off again
    // afterwards for the tests that need stock GNOME.
    const auto setExtensions = [](const QString& list) {
        return run("gsettings", {"set", "org.gnome.shell", "enabled-extensions", list}).exitCode ==
               0;
    };
    ASSERT_TRUE(setExtensions(QStringLiteral("['%1']").arg(QString::fromLatin1(extension))));
    struct Off {
        std::function<bool(const QString&)> set;
        ~Off() {
            set(QStringLiteral("[]"));
            waitUntil([] { return !trayHostRuns(); }, 10000);
        }
    } off{setExtensions};
    ASSERT_TRUE(waitUntil(trayHostRuns, 10000));
    ASSERT_TRUE(waitUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 5000));

    const QImage before = screenshot();
    const auto platform = loadPlatform();
    RecorderApp app(*platform, {QStringLiteral("quillet"), QStringLiteral("--verify-none")});
    app.applicationDidFinishLaunching();
    // A self-check launch opens no panel; the icon alone is in the top bar.
    QRect icon;
    ASSERT_TRUE(waitUntil(
        [&] {
            spin(300);
            icon = changedInTopBar(before, screenshot());
            return !icon.isEmpty();
        },
        15000));
    RecordProperty("icon", QStringLiteral("%1,%2 %3x%4")
                               .arg(icon.x())
                               .arg(icon.y())
                               .arg(icon.width())
                               .arg(icon.height())
                               .toStdString());
    EXPECT_FALSE(panelShown());
    // A click on it: the extension activates the item. (A pointer injected
    // through mutter would open a remote-desktop session, whose own
    // indicator then takes the icon's place in the top bar.)
    const QDBusMessage items = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                                       "org.freedesktop.DBus.Properties", "Get")
        << "org.kde.StatusNotifierWatcher"
        << "RegisteredStatusNotifierItems");
    const QStringList registered =
        items.arguments().value(0).value<QDBusVariant>().variant().toStringList();
    ASSERT_EQ(registered.size(), 1) << registered.join(' ').toStdString();
    const QString item = registered.first();
    // "service@/path", as the watcher keeps them.
    const qsizetype at = item.indexOf(u'@');
    // The item is served by this very process: asked without waiting.
    QDBusConnection::sessionBus().asyncCall(
        QDBusMessage::createMethodCall(item.left(at), item.mid(at + 1),
                                       "org.kde.StatusNotifierItem", "Activate")
        << icon.center().x() << icon.center().y());
    EXPECT_TRUE(waitUntil(panelShown, 10000));
    EXPECT_TRUE(panelWindow()->flags() & Qt::FramelessWindowHint);
    app.applicationWillTerminate();
}

} // namespace
} // namespace quillet::e2e
