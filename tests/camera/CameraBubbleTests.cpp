// The camera bubble on the headless desktop with the synthetic camera: where
// it opens, what it shows (read back from the screen), and how it follows
// the pointer.
#include "camera/CameraFrameSetting.h"
#include "camera/CameraPanel.h"
#include "capture/InertDesktopShell.h"
#include "platform/ffmpeg/CameraPreviewScaler.h"
#include "platform/linux/PlatformLoader.h"
#include "platform/v4l2/SyntheticCamera.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

using namespace quillet;

namespace {

using quillet::test::waitUntil;

void spin(int ms) {
    waitUntil([] { return false; }, ms);
}

void xdotool(const QStringList& arguments) {
    QProcess::execute(QStringLiteral("xdotool"), arguments);
}

// What the test desktop's shell would say; keepOnAllDesktops is counted.
class TestShell : public InertDesktopShell {
public:
    explicit TestShell(bool compositing)
        : m_compositing(compositing) {}
    bool compositingManagerRunning() override { return m_compositing; }
    void keepOnAllDesktops(QWindow&) override { ++pinned; }
    int pinned = 0;

private:
    bool m_compositing;
};

// A plain magenta window under the bubble, so that its corners show
// something known.
class Backdrop : public QWidget {
public:
    explicit Backdrop(QRect frame)
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setGeometry(frame);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(255, 0, 255)); }
};

bool magenta(QRgb pixel) {
    return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) > 200;
}

QImage grab(const QRect& area) {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

// The synthetic camera's frame number as the bubble shows it: the picture
// is the middle of the camera's, scaled to the bubble.
int counterOnScreen(const QImage& bubble, QSize camera) {
    const QRect crop = ffmpeg::aspectFillCrop(camera, bubble.size());
    const double scale = double(bubble.width()) / crop.width();
    return v4l2::readSyntheticCounter(camera, [&](int x, int y) {
        const int bx = int((x - crop.x()) * scale);
        const int by = int((y - crop.y()) * scale);
        return qGreen(bubble.pixel(bx, by));
    });
}

class CameraBubble : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "needs the test desktop";
        }
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
        qputenv(v4l2::syntheticCameraVariable, "1280x720@30");
        const std::optional<CaptureDevice> camera = m_platform.defaultCamera();
        ASSERT_TRUE(camera);
        ASSERT_EQ(camera->localizedName, QStringLiteral("Synthetic camera"));
        m_session = m_platform.makeCameraSession(*camera);
        m_session->startRunning();
        m_available = QGuiApplication::primaryScreen()->availableGeometry();
        m_backdrop = std::make_unique<Backdrop>(
            CameraPanel::defaultFrame(m_available).adjusted(-40, -40, 20, 20));
        m_backdrop->show();
        ASSERT_TRUE(waitUntil([&] { return m_backdrop->windowHandle()->isExposed(); }));
    }
    void TearDown() override {
        m_backdrop.reset();
        if (m_session) {
            m_session->stopRunning();
        }
        qunsetenv(v4l2::syntheticCameraVariable);
    }

    // Shows a bubble and waits until the screen shows its live picture.
    std::unique_ptr<CameraPanel> openBubble(TestShell& shell) {
        auto panel = std::make_unique<CameraPanel>(*m_session, shell);
        panel->orderFront();
        waitUntil([&] { return panel->preview().picturesShown() >= 5; });
        return panel;
    }

    QTemporaryDir m_settings;
    // Cameras are the same on every desktop; the unavailable platform needs
    // none of its own.
    std::unique_ptr<DesktopPlatform> m_desktop =
        loadPlatform(PlatformChoice{PlatformChoice::Kind::unavailable, QStringLiteral("tests")});
    CapturePlatform& m_platform = m_desktop->capture();
    std::unique_ptr<CameraSession> m_session;
    QRect m_available;
    std::unique_ptr<Backdrop> m_backdrop;
};

TEST_P(CameraBubble, ShowsTheLiveCameraInARoundedWindowAtItsPlace) {
    TestShell shell(GetParam());
    auto panel = openBubble(shell);
    EXPECT_EQ(panel->frame(), CameraPanel::defaultFrame(m_available));
    EXPECT_GE(panel->preview().picturesShown(), 5);
    EXPECT_EQ(panel->preview().pixelSize(), QSize(256, 160));
    EXPECT_EQ(shell.pinned, 1);

    const QRect frame = panel->frame();
    const QSize camera(1280, 720);
    // The compositor shows a new picture a little after it is painted.
    QImage seen;
    int first = -1;
    ASSERT_TRUE(waitUntil([&] {
        seen = grab(frame);
        first = counterOnScreen(seen, camera);
        return !magenta(seen.pixel(128, 80)) && first > 0 && magenta(seen.pixel(1, 1));
    })) << "the bubble is not on screen";
    // Every corner shows what is below; inside the rounded edge, the camera.
    for (QPoint corner : {QPoint(1, 1), QPoint(254, 1), QPoint(1, 158), QPoint(254, 158)}) {
        EXPECT_TRUE(magenta(seen.pixel(corner))) << corner.x() << "," << corner.y();
    }
    for (QPoint inside : {QPoint(10, 80), QPoint(245, 80), QPoint(128, 3), QPoint(128, 156),
                          QPoint(8, 8), QPoint(247, 151)}) {
        EXPECT_FALSE(magenta(seen.pixel(inside))) << inside.x() << "," << inside.y();
    }
    // The counter's black band lies where the camera puts it.
    const QRect band = v4l2::syntheticCounterCell(camera, 0);
    EXPECT_LT(qGreen(seen.pixel(int((band.left() - 64 - 8) / 4.5), int(band.center().y() / 4.5))),
              60);
    // And it moves on: the picture is live.
    int later = -1;
    EXPECT_TRUE(waitUntil([&] {
        later = counterOnScreen(grab(frame), camera);
        return later > first + 5;
    })) << first
        << " then " << later;
}

TEST_P(CameraBubble, FollowsThePointerWithoutTakingFocus) {
    TestShell shell(GetParam());
    auto panel = openBubble(shell);
    std::vector<QRect> moves;
    QObject::connect(panel.get(), &CameraPanel::moved,
                     [&](QRect frame) { moves.push_back(frame); });
    const QRect start = panel->frame();
    const QPoint grip = start.center();
    const QPoint delta(-300, -200);
    xdotool({"mousemove", QString::number(grip.x()), QString::number(grip.y())});
    spin(100);
    xdotool({"mousedown", "1"});
    spin(150);
    for (int step = 1; step <= 10; ++step) {
        const QPoint at = grip + delta * step / 10;
        xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())});
        spin(20);
    }
    spin(100);
    xdotool({"mouseup", "1"});
    EXPECT_TRUE(waitUntil([&] { return panel->frame().topLeft() == start.topLeft() + delta; }))
        << panel->frame().x() << "," << panel->frame().y();
    EXPECT_EQ(panel->frame().size(), start.size());
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.back(), panel->frame());
    EXPECT_NE(QGuiApplication::focusWindow(), panel->windowHandle());
    EXPECT_FALSE(panel->isActiveWindow());

    // Remembered, the next bubble opens there; a place on no screen is not
    // restored.
    rememberCameraFrame(panel->frame());
    const QRect dragged = panel->frame();
    panel.reset();
    EXPECT_EQ(CameraPanel(*m_session, shell).frame(), dragged);
    rememberCameraFrame(QRect(m_available.right() + 5000, 0, 256, 160));
    EXPECT_EQ(CameraPanel(*m_session, shell).frame(), CameraPanel::defaultFrame(m_available));
}

INSTANTIATE_TEST_SUITE_P(Compositing, CameraBubble, ::testing::Values(true, false),
                         [](const auto& info) {
                             return std::string(info.param ? "Translucent" : "Shaped");
                         });

} // namespace
