// Display recordings on GNOME with two monitors and at scale 2 (scripts/
// gnome-desktop --monitors, --scale): the monitor chosen in the desktop's
// chooser is recorded alone, at its physical size, with what is on it; a
// screen screenshot is the primary monitor, or every monitor when chosen.
#include "GnomeDriver.h"
#include "e2e/DesktopDriver.h"
#include "platform/linux/PlatformLoader.h"
#include "recorder/Recorder.h"
#include "screenshots/ScreenshotFolders.h"
#include "screenshots/ScreenshotService.h"
#include "support/CurrentRecording.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSize>
#include <gtest/gtest.h>

namespace quillet::e2e {
namespace {

// The monitors the desktop was started with, in physical pixels, in the
// chooser's order.
std::vector<QSize> gnomeMonitors() {
    std::vector<QSize> sizes;
    for (const QString& text : qEnvironmentVariable("QUILLET_DESKTOP_MONITORS").split(',')) {
        const QStringList wh = text.split('x');
        if (wh.size() == 2) {
            sizes.emplace_back(wh[0].toInt(), wh[1].toInt());
        }
    }
    return sizes;
}

class WaylandLayout : public ::testing::Test {
protected:
    void SetUp() override {
        if (!inGnomeDesktop()) {
            GTEST_SKIP() << "needs the GNOME desktop (scripts/gnome-desktop run)";
        }
        monitors = gnomeMonitors();
        ASSERT_FALSE(monitors.empty()) << "QUILLET_DESKTOP_MONITORS is not set";
        ASSERT_EQ(QGuiApplication::screens().size(), qsizetype(monitors.size()));
        platform = loadPlatform();
        ASSERT_EQ(platform->name(), u"wayland");
        recorder = std::make_unique<Recorder>(platform->capture());
        recorder->setSystemAudio(false);
        recorder->setSaveLocationPrompt(
            [](SaveLocationRequest) -> Task<std::optional<QString>> { co_return std::nullopt; });
    }
    void TearDown() override {
        recorder.reset();
        platform.reset();
    }

    // Two seconds of the monitor in that row of the chooser (from 1), while
    // the window changes a little: mutter sends frames only on change.
    QString recordMonitor(int row, FlatWindow& window) {
        ChooserAnswer chooser("share", QStringLiteral("#%1").arg(row));
        recorder->startTask();
        EXPECT_TRUE(chooser.wait()) << chooser.output().toStdString();
        EXPECT_TRUE(waitUntil([&] { return recorder->recording() || !recorder->busy(); }, 20000));
        EXPECT_TRUE(recorder->recording()) << recorder->error().toStdString();
        EXPECT_TRUE(waitUntil([&] { return recordingOf(*recorder).captureStarted; }, 10000));
        // Record hides this process's focused window, meant to be the panel.
        window.showAndWait(true);
        for (int i = 0; i < 20; ++i) {
            window.paintNow(QColor(0x22, 0x66, i % 2 ? 0xaa : 0xab));
            spin(100);
        }
        const QString folder = recordingOf(*recorder).directory.value_or(QString());
        recorder->stopTask();
        EXPECT_TRUE(waitUntil([&] { return !recorder->busy(); }, 60000));
        return folder + "/Screen.mp4";
    }

    std::vector<QSize> monitors;
    std::unique_ptr<DesktopPlatform> platform;
    std::unique_ptr<Recorder> recorder;
};

TEST_F(WaylandLayout, EachMonitorIsRecordedAloneAtItsPhysicalSize) {
    // mutter puts a full-screen window on the first monitor.
    FlatWindow window(QColor(0x22, 0x66, 0xaa));
    ASSERT_TRUE(window.showAndWait(true));
    for (int row = 1; row <= int(monitors.size()); ++row) {
        SCOPED_TRACE(row);
        const QString movie = recordMonitor(row, window);
        const QJsonObject video = firstStream(probe(movie), "video");
        const QSize size = monitors[std::size_t(row - 1)];
        EXPECT_EQ(video["width"].toInt(), size.width() / 2 * 2);
        EXPECT_EQ(video["height"].toInt(), size.height() / 2 * 2);
        const QImage picture = frameAtOrLast(movie, 1.0);
        ASSERT_FALSE(picture.isNull());
        picture.save(QDir::tempPath() + QStringLiteral("/quillet-wayland-layout-%1-%2.png")
                                            .arg(qEnvironmentVariable("QUILLET_DESKTOP_MONITORS"))
                                            .arg(row));
        // The window fills the first monitor to its far edge, and no other.
        // (Not its corner: the pointer, parked there, is in the movie.)
        for (const QPoint at : {QPoint(picture.width() / 2, picture.height() / 2),
                                QPoint(picture.width() - 20, picture.height() / 2)}) {
            const QColor seen = picture.pixelColor(at);
            const int off = std::abs(seen.red() - 0x22) + std::abs(seen.green() - 0x66) +
                            std::abs(seen.blue() - 0xaa);
            if (row == 1) {
                EXPECT_LT(off, 30) << at.x() << "," << at.y();
            } else {
                EXPECT_GT(off, 30) << at.x() << "," << at.y();
            }
        }
    }
}

// An area of the second monitor: the still to drag over is shown on that
// monitor, and the movie is the rectangle dragged there, in its pixels.
TEST_F(WaylandLayout, AnAreaOfTheSecondMonitorIsChosenOverItsOwnStill) {
    if (monitors.size() < 2) {
        GTEST_SKIP() << "needs two monitors";
    }
    QScreen* second = nullptr;
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen != QGuiApplication::primaryScreen()) {
            second = screen;
        }
    }
    ASSERT_NE(second, nullptr);
    // On the first monitor (mutter's choice): the second shows the desktop.
    FlatWindow window(QColor(0x22, 0x66, 0xaa));
    ASSERT_TRUE(window.showAndWait(true));
    recorder->setCaptureArea(true);
    // Pixels per point of the desk's places (mutter's physical layout at a
    // whole scale makes them one).
    const double scale = double(monitors[1].width()) / second->geometry().width();
    // In the second monitor's pixels.
    const QRect dragged(100, 80, 400, 300);
    AreaSelectionAnswer answer(
        {{"--monitor", "2", "drag", QString::number(dragged.left()), QString::number(dragged.top()),
          QString::number(dragged.right() + 1), QString::number(dragged.bottom() + 1)}});
    const QString movie = recordMonitor(2, window);
    ASSERT_TRUE(answer.answered());
    EXPECT_EQ(answer.shownOn(), second);
    EXPECT_EQ(recordingOf(*recorder).captureRect,
              QRectF(QPointF(second->geometry().topLeft()) + QPointF(dragged.topLeft()) / scale,
                     QSizeF(dragged.size()) / scale));
    const QJsonObject video = firstStream(probe(movie), "video");
    EXPECT_EQ(video["width"].toInt(), dragged.width());
    EXPECT_EQ(video["height"].toInt(), dragged.height());
    const QImage picture = frameAtOrLast(movie, 1.0);
    ASSERT_FALSE(picture.isNull());
    const QColor seen = picture.pixelColor(picture.width() / 2, picture.height() / 2);
    const int off =
        std::abs(seen.red() - 0x22) + std::abs(seen.green() - 0x66) + std::abs(seen.blue() - 0xaa);
    EXPECT_GT(off, 30) << "the first monitor's window is in the movie";
    EXPECT_GT(seen.blue(), seen.red() + 60) << "not the desktop: " << seen.name().toStdString();
}

// Wayland tells no application where the pointer is: the monitor "under" it
// is the primary one. Every monitor is the whole desk as the portal gives it,
// side by side in physical pixels.
TEST_F(WaylandLayout, AScreenScreenshotIsThePrimaryMonitorOrEveryMonitor) {
    test::ScreenshotFolders folders;
    // A seat with a keyboard, or the picture cannot reach the clipboard.
    HeldPointer seat(100, 100);
    ScreenshotService service(platform->screenshotTool());
    service.setMode(ScreenshotMode::screen);
    QSize desk(0, 0);
    for (const QSize& monitor : monitors) {
        desk = QSize(desk.width() + monitor.width(), std::max(desk.height(), monitor.height()));
    }
    for (const bool every : {false, true}) {
        SCOPED_TRACE(every);
        service.setEveryMonitor(every);
        service.capture();
        ASSERT_TRUE(waitUntil([&] { return !service.capturing(); }, 20000));
        const QImage picture(service.lastURL(), "PNG");
        ASSERT_FALSE(picture.isNull()) << service.message().toStdString();
        QFile::remove(service.lastURL());
        EXPECT_EQ(picture.size(), every ? desk : monitors.front());
    }
    service.setEveryMonitor(false);
}

} // namespace
} // namespace quillet::e2e
