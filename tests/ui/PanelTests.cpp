#include "FakeScreenshots.h"
#include "QmlHarness.h"
#include "UiTestRecorder.h"
#include "platform/x11/MaimScreenshotTool.h"
#include "platform/x11/X11DesktopShell.h"
#include "screenshots/ScreenshotService.h"
#include "ui/CaptureMenuState.h"
#include "ui/CapturePanel.h"
#include "ui/CaptureStatusController.h"
#include "ui/PanelPlacement.h"
#include "ui/RecordingNotch.h"
#include "ui/TrayIcon.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickView>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::test;

TEST(PanelPlacement, HangsBesideTheIconInsideTheScreen) {
    const QRect screen(0, 28, 1920, 1052);  // available area under a 28-point panel
    const QRect overTray(0, 0, 1920, 1052); // available area over a bottom one
    const QSize panel(540, 120);
    struct Case {
        const char* name;
        QRect icon;
        QRect available;
        QPoint expected;
    } cases[] = {
        // A bottom tray: the panel's bottom edge 8 inside the area, which
        // ends where the tray begins.
        {"bottom tray, far right", QRect(1890, 1055, 22, 22), overTray,
         QPoint(1920 - 12 - 540, 1052 - 8 - 120)},
        {"bottom tray, middle", QRect(900, 1055, 22, 22), overTray,
         QPoint(911 - 270, 1052 - 8 - 120)},
        // A tray that leaves no strut: 8 above the icon itself.
        {"bottom tray without a strut", QRect(900, 1055, 22, 22), QRect(0, 0, 1920, 1080),
         QPoint(641, 1055 - 8 - 120)},
        {"bottom tray, short screen: the top stays inside", QRect(900, 75, 22, 22),
         QRect(0, 0, 1920, 100), QPoint(641, 8)},
        {"middle", QRect(900, 3, 22, 22), screen, QPoint(911 - 270, 33)},
        {"far right stops 12 inside", QRect(1890, 3, 22, 22), screen, QPoint(1920 - 12 - 540, 33)},
        {"far left stops 12 inside", QRect(4, 3, 22, 22), screen, QPoint(12, 33)},
        {"too wide: right-aligned", QRect(200, 3, 22, 22), QRect(0, 28, 500, 1052),
         QPoint(500 - 12 - 540, 33)},
        {"short screen: bottom 8 inside", QRect(900, 3, 22, 22), QRect(0, 28, 1920, 100),
         QPoint(641, 28 + 100 - 8 - 120)},
        {"no icon: top right of the area", panelPlacement::fallbackIcon(screen), screen,
         QPoint(1920 - 12 - 540, 28 + 8)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(panelPlacement::position(c.icon, c.available, panel), c.expected) << c.name;
    }
    EXPECT_EQ(panelPlacement::anchoredEdge(QRect(1890, 3, 22, 22), screen),
              panelPlacement::Edge::top);
    EXPECT_EQ(panelPlacement::anchoredEdge(QRect(1890, 1055, 22, 22), overTray),
              panelPlacement::Edge::bottom);
    EXPECT_EQ(panelPlacement::anchoredEdge(QRect(), screen), panelPlacement::Edge::top);
}

TEST(PanelPlacement, HeightFollowsContentAboveTheMinimumBeyondHalfAPoint) {
    struct Case {
        double reported;
        int current;
        // No value means the window keeps the height it has.
        std::optional<int> expected;
    } cases[] = {
        {128, 88, 128},    {88.4, 88, std::nullopt},         {60, 88, std::nullopt},
        {88, 128, 88},     {std::nan(""), 88, std::nullopt}, {INFINITY, 88, std::nullopt},
        {130.6, 130, 131},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(panelPlacement::adjustedHeight(c.reported, c.current), c.expected) << c.reported;
    }
}

TEST(RecordingNotch, CentredAtTheTopOfTheAvailableArea) {
    const struct {
        QRect screen, available, expected;
    } cases[] = {
        {QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1052), QRect(858, 0, 204, 34)},
        // A bar along the top: the indicator hangs under it, not over it.
        {QRect(0, 0, 1920, 1080), QRect(0, 28, 1920, 1052), QRect(858, 28, 204, 34)},
        {QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 1024), QRect(1920 + 538, 0, 204, 34)},
        {QRect(0, 0, 1920, 1080), QRect(), QRect(858, 0, 204, 34)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RecordingNotch::frameOn(c.screen, c.available), c.expected) << c.available.y();
    }
}

TEST(RecordingNotch, StandsBesideARecordedAreaWhereItFits) {
    const QRect available(0, 28, 1920, 1052);
    const QSize size(204, 34);
    const struct {
        const char* name;
        QRect area;
        std::optional<QRect> expected;
    } cases[] = {
        {"under it, centred", QRect(500, 100, 600, 400), QRect(697, 504, 204, 34)},
        {"above it at the bottom", QRect(500, 600, 600, 480), QRect(697, 562, 204, 34)},
        {"to its right when tall", QRect(0, 28, 1200, 1052), QRect(1204, 28, 204, 34)},
        {"to its left at the right edge", QRect(1000, 28, 920, 1052), QRect(792, 28, 204, 34)},
        {"within the screen at its edge", QRect(1800, 100, 100, 100), QRect(1716, 204, 204, 34)},
        {"nowhere for the whole screen", QRect(0, 0, 1920, 1080), std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<QRect> frame = RecordingNotch::frameBeside(c.area, available, size);
        EXPECT_EQ(frame, c.expected) << c.name;
        if (frame) {
            EXPECT_FALSE(frame->intersects(c.area)) << c.name;
        }
    }
}

namespace {
class NotchTest : public ::testing::Test {
protected:
    // Declared before the recorder, which takes it in its constructor.
    QuietPlatform platform;
    DrivenRecorder recorder{platform};
    x11::X11DesktopShell shell;
};
} // namespace

TEST_F(NotchTest, ShowsTheTimeAndStopsTheRecordingWithoutTakingFocus) {
    if (QQuickWindow::graphicsApi() != QSGRendererInterface::Software) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
    auto notch = RecordingNotch::factory(shell)(recorder);
    auto* window = static_cast<RecordingNotch*>(notch.get())->window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->flags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(window->flags() & Qt::WindowStaysOnTopHint);
    notch->orderFrontRegardless();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->geometry(),
              RecordingNotch::frameOn(QGuiApplication::primaryScreen()->geometry(),
                                      QGuiApplication::primaryScreen()->availableGeometry()));

    QQuickItem* root = window->rootObject();
    EXPECT_EQ(accessibleName(root), u"Screen recording controls");
    recorder.setElapsed(QStringLiteral("01:05"));
    EXPECT_EQ(accessibleName(child(root, "elapsed")), u"Recording duration 01:05");
    QQuickItem* stop = child(root, "stopButton");
    EXPECT_EQ(accessibleName(stop), u"Stop recording and save");
    EXPECT_GE(stop->width(), 28);
    EXPECT_GE(stop->height(), 28);
    accessiblePress(stop);
    EXPECT_EQ(recorder.stops, 1);
    click(stop);
    EXPECT_EQ(recorder.stops, 2);

    notch->close();
    EXPECT_EQ(static_cast<RecordingNotch*>(notch.get())->window(), nullptr);
}

namespace {
// A home of the test's own: what other tests left unfinished is not offered.
class PrivateHome {
public:
    PrivateHome()
        : m_home(qgetenv("HOME"))
        , m_config(qgetenv("XDG_CONFIG_HOME")) {
        qputenv("HOME", QFile::encodeName(m_dir.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path() + "/.config"));
    }
    ~PrivateHome() {
        qputenv("HOME", m_home);
        qputenv("XDG_CONFIG_HOME", m_config);
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_home;
    QByteArray m_config;
};

class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QQuickWindow::graphicsApi() != QSGRendererInterface::Software) {
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        }
        qputenv("QUILLET_COLOR_SCHEME", "light");
        controller =
            std::make_unique<CaptureStatusController>(recorder, screenshots, shell, host());
        // The panel opens once the tray has said where its icon is.
        if (controller->trayIcon()) {
            ASSERT_TRUE(waitUntil([&] { return controller->trayIcon()->placed(); }));
        }
    }
    virtual PanelHost host() const { return PanelHost::tray; }

    // The edge of the screen the test desktop's tray is on.
    static panelPlacement::Edge trayEdge() {
        return qgetenv("QUILLET_DESKTOP_TRAY_EDGE") == "bottom" ? panelPlacement::Edge::bottom
                                                                : panelPlacement::Edge::top;
    }
    // Where the edge nearest the tray must be: 8 beside the icon, inside
    // the screen's available area.
    int anchoredEdgeY() const {
        const QRect icon = controller->trayIcon()->geometry();
        const QRect available = QGuiApplication::screenAt(icon.center())->availableGeometry();
        if (trayEdge() == panelPlacement::Edge::top) {
            return icon.y() + icon.height() + 8;
        }
        return std::min(icon.y() - 8, available.y() + available.height() - 8);
    }
    int panelEdgeY() const {
        const CapturePanel* panel = controller->panel();
        return trayEdge() == panelPlacement::Edge::top ? panel->y() : panel->y() + panel->height();
    }

    PrivateHome home;
    QuietPlatform platform;
    DrivenRecorder recorder{platform};
    x11::X11DesktopShell shell;
    // The real tool class, not a fake, which is what lets a test provoke a failure through PATH.
    x11::MaimScreenshotTool tool;
    ScreenshotService screenshots{tool};
    std::unique_ptr<CaptureStatusController> controller;
};
} // namespace

TEST_F(ControllerTest, TheTrayMirrorsTheRecording) {
    TrayIcon* tray = controller->trayIcon();
    EXPECT_EQ(tray->toolTip(), u"Quillet — capture controls");
    EXPECT_EQ(tray->accessibleLabel(), u"Quillet capture controls");
    recorder.setRecording(true);
    recorder.setElapsed(QStringLiteral("00:07"));
    EXPECT_TRUE(tray->recording());
    EXPECT_EQ(tray->toolTip(), u"Quillet, recording 00:07. Open controls");
    EXPECT_EQ(tray->accessibleLabel(), u"Quillet, recording 00:07. Open controls");
    recorder.setElapsed(QStringLiteral("00:08"));
    EXPECT_EQ(tray->accessibleLabel(), u"Quillet, recording 00:08. Open controls");
    recorder.setRecording(false);
    EXPECT_FALSE(tray->recording());
    EXPECT_EQ(tray->toolTip(), u"Quillet — capture controls");
    EXPECT_EQ(tray->accessibleLabel(), u"Quillet capture controls");
}

TEST_F(ControllerTest, ShowToggleAndEscape) {
    CapturePanel* panel = controller->panel();
    ASSERT_TRUE(panel && panel->rootObject());
    EXPECT_FALSE(panel->isVisible());
    controller->show();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->width(), 540);
    EXPECT_GE(panel->height(), 88);
    EXPECT_TRUE(panel->flags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(panel->flags() & Qt::WindowStaysOnTopHint);
    // Unlike the notch, the panel must take the keyboard, or Escape could not close it for a user.
    EXPECT_FALSE(panel->flags() & Qt::WindowDoesNotAcceptFocus);
    controller->toggle();
    EXPECT_FALSE(panel->isVisible());
    controller->toggle();
    EXPECT_TRUE(panel->isVisible());
    QTest::keyClick(panel, Qt::Key_Escape);
    EXPECT_FALSE(panel->isVisible());
}

// Under a top tray the top edge stays 8 below the icon, over a bottom tray
// the bottom edge 8 above it, whatever the height does: the options, a
// banner, the unfinished row.
TEST_F(ControllerTest, TheEdgeNearestTheTrayStaysWhileTheHeightChanges) {
    CapturePanel* panel = controller->panel();
    controller->show();
    QQuickItem* content = panel->rootObject();
    ASSERT_TRUE(waitUntil([&] { return panel->isExposed() && content->implicitHeight() > 0; }));
    const int collapsed = std::max(88, int(std::ceil(content->implicitHeight())));
    ASSERT_TRUE(waitUntil([&] { return panel->height() == collapsed; })) << panel->height();
    const QRect icon = controller->trayIcon()->geometry();
    EXPECT_EQ(panelPlacement::anchoredEdge(icon, panel->screen()->availableGeometry()), trayEdge());
    EXPECT_EQ(panelEdgeY(), anchoredEdgeY());
    const struct {
        const char* name;
        std::function<void()> change;
        bool taller;
    } changes[] = {
        {"options open", [&] { controller->menuState()->setSettings(true); }, true},
        {"options closed", [&] { controller->menuState()->setSettings(false); }, false},
        {"an error", [&] { recorder.setError(QStringLiteral("The picker broke.")); }, true},
        {"no error", [&] { recorder.setError(QString()); }, false},
        {"an unfinished recording",
         [&] {
             recorder.unfinishedList().setEntries({QVariantMap{
                 {"folder", "/v/Unfinished/A"}, {"date", "20/12/2026"}, {"length", "00:05"}}});
         },
         true},
        {"saved", [&] { recorder.unfinishedList().setEntries({}); }, false},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        c.change();
        EXPECT_TRUE(waitUntil([&] {
            return c.taller ? panel->height() > collapsed : panel->height() == collapsed;
        })) << panel->height();
        EXPECT_TRUE(waitUntil([&] { return panelEdgeY() == anchoredEdgeY(); }))
            << panelEdgeY() << " against " << anchoredEdgeY();
    }
}

// Asked to open before the tray has placed its icon (as at launch), the
// panel is first shown where it then stays: no flash elsewhere.
TEST(ControllerLaunch, ThePanelIsFirstShownAtItsTray) {
    if (QQuickWindow::graphicsApi() != QSGRendererInterface::Software) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
    PrivateHome home;
    QuietPlatform platform;
    DrivenRecorder recorder{platform};
    x11::X11DesktopShell shell;
    x11::MaimScreenshotTool tool;
    ScreenshotService screenshots{tool};
    CaptureStatusController controller(recorder, screenshots, shell, PanelHost::tray);
    CapturePanel* panel = controller.panel();
    std::optional<QRect> firstShown;
    QObject::connect(panel, &QWindow::visibleChanged, [&](bool visible) {
        if (visible && !firstShown) {
            firstShown = panel->geometry();
        }
    });
    controller.show();
    ASSERT_TRUE(waitUntil([&] { return panel->isExposed(); }));
    ASSERT_TRUE(firstShown);
    ASSERT_TRUE(controller.trayIcon()->placed());
    // Settled: the height its content asks for, beside the icon.
    QTest::qWait(300);
    EXPECT_EQ(*firstShown, panel->geometry());
    const QRect icon = controller.trayIcon()->geometry();
    ASSERT_FALSE(icon.isEmpty());
    // On the tray's own monitor where there are several.
    EXPECT_TRUE(panel->screen()->geometry().contains(icon.center()));
    EXPECT_TRUE(panel->screen()->availableGeometry().contains(panel->geometry()));
    EXPECT_EQ(panel->position(),
              panelPlacement::position(icon, panel->screen()->availableGeometry(), panel->size()));
}

TEST_F(ControllerTest, ANewRecordingHidesThePanel) {
    controller->show();
    // Busy comes before recording, so the panel is already gone while the source is being picked.
    recorder.setBusy(true);
    EXPECT_FALSE(controller->panel()->isVisible());
    // Reopened while recording, it stays until the user leaves it.
    recorder.setRecording(true);
    controller->show();
    // A tick of the clock is a recorder change too, but it must not be taken for a new start that
    // hides the panel.
    recorder.setElapsed(QStringLiteral("00:01"));
    EXPECT_TRUE(controller->panel()->isVisible());
}

// The panel is the only place that says what went wrong, so a flow that
// hid it and failed brings it back.
TEST_F(ControllerTest, AFailureBringsThePanelBackWithItsMessage) {
    controller->show();
    recorder.setBusy(true);
    ASSERT_FALSE(controller->panel()->isVisible());
    // The error is set while still busy, so it is already there when the end of the flow decides
    // whether to bring the panel back.
    recorder.setError(QStringLiteral("Could not open capture picker: the pointer is grabbed."));
    recorder.setBusy(false);
    EXPECT_TRUE(controller->panel()->isVisible());
    // Hiding the panel and clearing the error makes sure that its return below comes from the
    // screenshot alone.
    controller->panel()->hide();
    recorder.setError(QString());

    // A screenshot without its tool: the message names the tool, on the
    // screenshot tab.
    const QByteArray path = qgetenv("PATH");
    // With no usable folder in PATH the screenshot tool cannot be found. PATH belongs to the whole
    // process, so it is restored once the capture has ended.
    qputenv("PATH", "/nonexistent");
    screenshots.setMode(ScreenshotMode::screen);
    screenshots.capture();
    // The panel hides within the call to capture(), while the failure arrives later through the
    // event loop.
    EXPECT_FALSE(controller->panel()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !screenshots.capturing(); }));
    qputenv("PATH", path);
    EXPECT_TRUE(controller->panel()->isVisible());
    // Tab 1 is the screenshot tab and tab 0 the recording tab.
    EXPECT_EQ(controller->menuState()->tab(), 1);
    EXPECT_TRUE(screenshots.message().startsWith(u"Screenshot failed: "));
    EXPECT_TRUE(screenshots.message().contains(u"maim"));
}

// A screenshot takes the panel out of the picture, and only the panel: the
// window with the keyboard may be the drawing overlay, which stays.
TEST_F(ControllerTest, AScreenshotHidesOnlyThePanel) {
    QWindow overlay;
    overlay.setGeometry(100, 400, 300, 200);
    overlay.show();
    controller->show();
    // The panel may take the focus back while it settles: ask until the
    // overlay holds it.
    ASSERT_TRUE(waitUntil([&] {
        overlay.requestActivate();
        return QTest::qWaitForWindowActive(&overlay, 200);
    }));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", "/nonexistent");
    // maim's window selection, which fails at once without maim.
    screenshots.setMode(ScreenshotMode::window);
    screenshots.capture();
    EXPECT_FALSE(controller->panel()->isVisible());
    EXPECT_TRUE(overlay.isVisible());
    ASSERT_TRUE(waitUntil([&] { return !screenshots.capturing(); }));
    qputenv("PATH", path);
    EXPECT_TRUE(overlay.isVisible());
}

// Where nothing on the desktop can show a file, the panel says where it is
// and copies the path; the next opening starts clean.
TEST_F(ControllerTest, AFileNothingCanShowIsGivenWithItsPathToCopy) {
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", "/nonexistent"); // no xdg-open, and no file manager on the bus
    const QString movie = QStringLiteral("/home/me/Videos/Talk.mp4");
    recorder.setLastSaved(movie);
    controller->show();
    QQuickItem* view = controller->panel()->recorderView();
    ASSERT_TRUE(view);
    accessiblePress(child(view, "lastVideoButton"));
    EXPECT_TRUE(waitUntil([&] { return shown(child(view, "unopenedBanner")); }));
    qputenv("PATH", path);
    EXPECT_EQ(child(view, "unopenedText")->property("text").toString(),
              u"No file manager could show it. It is at /home/me/Videos/Talk.mp4");
    accessiblePress(child(view, "copyPathButton"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), movie);
    EXPECT_EQ(accessibleName(child(view, "copyPathButton")), u"Copied");
    controller->panel()->hide();
    controller->show();
    EXPECT_FALSE(shown(child(view, "unopenedBanner")));
}

TEST_F(ControllerTest, CloseRemovesEverything) {
    controller->show();
    controller->close();
    EXPECT_EQ(controller->panel(), nullptr);
    EXPECT_EQ(controller->trayIcon(), nullptr);
    recorder.setRecording(true); // no observer left to crash
    // Both calls must do nothing once the controller is closed; surviving them is the check.
    controller->show();
    controller->toggle();
}

namespace {
// A desktop without a tray (stock GNOME).
class TraylessControllerTest : public ControllerTest {
protected:
    PanelHost host() const override { return PanelHost::window; }
};
} // namespace

TEST_F(TraylessControllerTest, ThePanelIsAnOrdinaryWindowThatClosingHides) {
    EXPECT_EQ(controller->trayIcon(), nullptr);
    CapturePanel* panel = controller->panel();
    ASSERT_TRUE(panel && panel->rootObject());
    EXPECT_EQ(panel->style(), CapturePanel::Style::window);
    EXPECT_FALSE(panel->flags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(panel->flags() & Qt::WindowStaysOnTopHint);
    // Popup, dialog and tool windows contain the Qt::Window bit too, so only comparing the whole
    // masked type proves an ordinary window.
    EXPECT_EQ(panel->flags() & Qt::WindowType_Mask, Qt::Window);

    // Shown at launch and by a second launch, wherever the window manager
    // puts it; the tray's placement does not move it.
    controller->show();
    // The position counts only once the window is on screen, because the window manager may still
    // move it before that.
    ASSERT_TRUE(waitUntil([&] { return panel->isExposed(); }));
    const QPoint placed = panel->position();
    recorder.setElapsed(QStringLiteral("00:03"));
    controller->show();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->position(), placed);

    // Closed as any window is: hidden, and Quillet goes on.
    bool quit = false;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&] { quit = true; });
    panel->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(quit);
    controller->show();
    EXPECT_TRUE(panel->isVisible());

    // A recording takes it away; nothing but the window itself could bring
    // it back, so it returns when the recording is over.
    recorder.setBusy(true);
    EXPECT_FALSE(panel->isVisible());
    recorder.setRecording(true);
    recorder.setRecording(false);
    // Recording is over but busy is still set, so the flow has not ended and the panel has to
    // wait.
    EXPECT_FALSE(panel->isVisible());
    recorder.setBusy(false);
    EXPECT_TRUE(panel->isVisible());
}

// The counterpart of the trayless case: a flow that ends without an error leaves the panel hidden,
// since the tray icon can open it again.
TEST_F(ControllerTest, UnderATrayThePanelStaysHiddenAfterARecording) {
    controller->show();
    recorder.setBusy(true);
    recorder.setBusy(false);
    EXPECT_FALSE(controller->panel()->isVisible());
}
