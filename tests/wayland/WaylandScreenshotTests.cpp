// Screenshots on the headless GNOME desktop through the desktop portal: the
// screen at once, an area dragged with mutter's injected pointer over our own
// selection, each saved as PNG and put on the clipboard.

#include "GnomeDriver.h"
#include "e2e/DesktopDriver.h"
#include "platform/linux/PlatformLoader.h"
#include "screenshots/ScreenshotFolders.h"
#include "screenshots/ScreenshotService.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWindow>
#include <gtest/gtest.h>

namespace quillet::e2e {
namespace {

class WaylandScreenshot : public ::testing::Test {
protected:
    void SetUp() override {
        if (!inGnomeDesktop()) {
            GTEST_SKIP() << "needs the GNOME desktop (scripts/gnome-desktop run)";
        }
        portalFolder = QDir::homePath() + "/Pictures";
        // Pictures to look at go where the private folders are not.
        looks = QDir::tempPath();
        folders = std::make_unique<test::ScreenshotFolders>();
        platform = loadPlatform();
        ASSERT_EQ(platform->name(), u"wayland");
        service = std::make_unique<ScreenshotService>(platform->screenshotTool());
        // A seat with a keyboard, as a real desktop has, or no clipboard.
        seat = std::make_unique<HeldPointer>(1900, 1060);
    }

    // The one screenshot saved, read back.
    QImage saved() {
        const QStringList files = QDir(folders->screenshots()).entryList({"*.png"}, QDir::Files);
        EXPECT_EQ(files.size(), 1) << files.join(' ').toStdString();
        return files.isEmpty() ? QImage() : QImage(folders->screenshots() + "/" + files.first());
    }

    // What the portal wrote for us: nothing may be left of it.
    QStringList portalLeftovers() const {
        return QDir(portalFolder).entryList({"Screenshot*.png"}, QDir::Files);
    }

    QString portalFolder;
    QString looks;
    std::unique_ptr<test::ScreenshotFolders> folders;
    std::unique_ptr<DesktopPlatform> platform;
    std::unique_ptr<ScreenshotService> service;
    std::unique_ptr<HeldPointer> seat;
};

TEST_F(WaylandScreenshot, TheScreenIsSavedAndCopiedWithoutAsking) {
    service->setMode(ScreenshotMode::screen);
    service->capture();
    ASSERT_TRUE(waitUntil([&] { return !service->capturing(); }, 20000));
    EXPECT_EQ(service->message(), u"Saved to Pictures and copied to clipboard");
    const QImage image = saved();
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size() *
                         QGuiApplication::primaryScreen()->devicePixelRatio();
    EXPECT_EQ(image.size(), screen);
    EXPECT_EQ(pastedImage().size(), screen) << "another application should paste it";
    EXPECT_TRUE(portalLeftovers().isEmpty()) << portalLeftovers().join(' ').toStdString();
    image.save(looks + "/quillet-wayland-screenshot.png");
}

TEST_F(WaylandScreenshot, AnAreaIsDraggedOverAStillOfTheScreen) {
    // Another application's window fills the screen; ours (the panel, here a
    // stand-in with the focus) is hidden by its owner, as the tray controller
    // does, before the still is taken.
    FlatWindow other(QColor(0x20, 0xA0, 0x60), QStringLiteral("Some other window"));
    ASSERT_TRUE(other.showAndWait(true));
    FlatWindow panel(Qt::magenta, QStringLiteral("Stand-in panel"));
    panel.resize(300, 100);
    ASSERT_TRUE(panel.showAndWait(false));
    QObject::connect(service.get(), &ScreenshotService::capturingChanged, &panel, [&] {
        if (service->capturing()) {
            panel.hide();
        }
    });
    service->setMode(ScreenshotMode::area);
    service->capture();
    // Our selection shows the still full screen, then takes the drag.
    QWindow* selection = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (QWindow* w : QGuiApplication::topLevelWindows()) {
                if (w->title() == u"Quillet area selection" && w->isExposed()) {
                    selection = w;
                    return true;
                }
            }
            return false;
        },
        20000));
    spin(500);
    ASSERT_TRUE(gnomeInput({"drag", "200", "150", "600", "450"}));
    ASSERT_TRUE(waitUntil([&] { return !service->capturing(); }, 20000));
    EXPECT_EQ(service->message(), u"Saved to Pictures and copied to clipboard");
    const QImage image = saved();
    const qreal scale = QGuiApplication::primaryScreen()->devicePixelRatio();
    EXPECT_NEAR(image.width(), 400 * scale, 2);
    EXPECT_NEAR(image.height(), 300 * scale, 2);
    EXPECT_EQ(pastedImage().size(), image.size()) << "another application should paste it";
    // The still itself, not the dimmed selection over it, nor the panel.
    const QColor middle = image.pixelColor(image.width() / 2, image.height() / 2);
    EXPECT_EQ(middle, QColor(0x20, 0xA0, 0x60)) << middle.name().toStdString();
    EXPECT_TRUE(portalLeftovers().isEmpty());
    image.save(looks + "/quillet-wayland-area.png");
}

TEST_F(WaylandScreenshot, AWindowIsTheOneChosenInTheDesktopsDialog) {
    FlatWindow window(QColor(0xC0, 0x40, 0x20), QStringLiteral("Window to take"));
    window.resize(500, 320);
    ASSERT_TRUE(window.showAndWait(false));
    FlatWindow panel(Qt::magenta, QStringLiteral("Stand-in panel"));
    panel.resize(300, 100);
    ASSERT_TRUE(panel.showAndWait(false));
    const QSize frame = window.frameGeometry().size() * window.devicePixelRatio();

    ChooserAnswer chooser("share", QStringLiteral("Window to take"));
    service->setMode(ScreenshotMode::window);
    service->capture();
    ASSERT_TRUE(chooser.wait()) << chooser.output().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !service->capturing(); }, 20000));
    EXPECT_EQ(service->message(), u"Saved to Pictures and copied to clipboard");
    const QImage image = saved();
    EXPECT_NEAR(image.width(), frame.width(), 2);
    EXPECT_NEAR(image.height(), frame.height(), 2);
    const QColor middle = image.pixelColor(image.width() / 2, image.height() / 2);
    EXPECT_EQ(middle, QColor(0xC0, 0x40, 0x20)) << middle.name().toStdString();
    EXPECT_EQ(pastedImage().size(), image.size()) << "another application should paste it";
    image.save(looks + "/quillet-wayland-window-shot.png");
}

TEST_F(WaylandScreenshot, EscapeCancelsTheAreaSelection) {
    service->setMode(ScreenshotMode::area);
    service->capture();
    ASSERT_TRUE(waitUntil(
        [&] {
            for (QWindow* w : QGuiApplication::topLevelWindows()) {
                if (w->title() == u"Quillet area selection" && w->isExposed()) {
                    return true;
                }
            }
            return false;
        },
        20000));
    spin(500);
    ASSERT_TRUE(gnomeInput({"key", "Escape"}));
    ASSERT_TRUE(waitUntil([&] { return !service->capturing(); }, 20000));
    EXPECT_EQ(service->message(), u"Screenshot canceled");
    EXPECT_TRUE(QDir(folders->screenshots()).entryList({"*.png"}, QDir::Files).isEmpty());
    EXPECT_TRUE(portalLeftovers().isEmpty());
}

} // namespace
} // namespace quillet::e2e
