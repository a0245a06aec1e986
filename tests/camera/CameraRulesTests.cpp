// The camera's pure rules as tables: where the bubble sits in the movie,
// which remembered frame is restored, which device mode is opened, and which
// words a device that cannot be opened gets.
#include "camera/CameraFrameSetting.h"
#include "camera/CameraPanel.h"
#include "camera/CameraPlacement.h"
#include "platform/ffmpeg/CameraPreviewScaler.h"
#include "platform/linux/PlatformLoader.h"
#include "platform/v4l2/CameraInput.h"
#include "platform/v4l2/CameraModes.h"
#include "platform/v4l2/SyntheticCamera.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <linux/videodev2.h>

extern "C" {
#include <libavutil/error.h>
}

using namespace quillet;

namespace {

// One row of the placement table. The bubble and the capture share one coordinate space, while the
// expected rectangle holds fractions of the capture's sides, so a bubble 256 wide in a window 1280
// wide has width 0.2.
struct PlacementCase {
    const char* name;
    QRectF bubble;
    QRectF capture;
    QRectF expected;
};

TEST(CameraPlacementRule, PullsTheBubbleInsideTheCapturedArea) {
    // The window does not start at zero, so a rule that forgot to subtract its origin would fail:
    // the "inside" row needs x = (420 - 100) / 1280 = 0.25 and y = (290 - 50) / 800 = 0.3.
    const QRectF window(100, 50, 1280, 800);
    // The margin is 0.015 of each side. The far limit is 1 - size - margin, so a bubble past the
    // right edge lands at 1 - 0.2 - 0.015 = 0.785. Each side is capped by itself: in the 500 x
    // 1000 window 256 / 500 = 0.512 becomes 0.45, while 160 / 1000 = 0.16 stays.
    const PlacementCase cases[] = {
        {"at the window's top left", {100, 50, 256, 160}, window, {0.015, 0.015, 0.2, 0.2}},
        {"inside", {420, 290, 256, 160}, window, {0.25, 0.3, 0.2, 0.2}},
        {"past the right edge", {1300, 290, 256, 160}, window, {0.785, 0.3, 0.2, 0.2}},
        {"below the bottom", {420, 2000, 256, 160}, window, {0.25, 0.785, 0.2, 0.2}},
        {"left of and above", {-500, -500, 256, 160}, window, {0.015, 0.015, 0.2, 0.2}},
        // Larger than 45 % of a small window: the sides are capped, and the
        // bubble sits against the far margin.
        {"on a small window", {0, 0, 256, 160}, {0, 0, 400, 300}, {0.015, 0.015, 0.45, 0.45}},
        {"off a small window", {300, 250, 256, 160}, {0, 0, 400, 300}, {0.535, 0.535, 0.45, 0.45}},
        {"wider than allowed", {0, 0, 256, 160}, {0, 0, 500, 1000}, {0.015, 0.015, 0.45, 0.16}},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto placement = cameraPlacement(c.bubble, c.capture, 2.5);
        // The assertion leaves the test here, before an empty optional could be read below.
        ASSERT_TRUE(placement);
        // The time is only handed through. The fractions below come out of divisions and
        // subtractions, so they get a tolerance for rounding.
        EXPECT_DOUBLE_EQ(placement->time, 2.5);
        EXPECT_NEAR(placement->rect.x(), c.expected.x(), 1e-12);
        EXPECT_NEAR(placement->rect.y(), c.expected.y(), 1e-12);
        EXPECT_NEAR(placement->rect.width(), c.expected.width(), 1e-12);
        EXPECT_NEAR(placement->rect.height(), c.expected.height(), 1e-12);
    }
    // A capture without width or height gives nothing to take fractions of, so the answer is no
    // placement.
    EXPECT_FALSE(cameraPlacement({0, 0, 256, 160}, {0, 0, 0, 800}, 0));
    EXPECT_FALSE(cameraPlacement({0, 0, 256, 160}, {0, 0, 1280, 0}, 0));
}

TEST(CameraFrameSetting, RestoresOnlyAFrameThatMeetsAScreen) {
    // The screens sit side by side and cover x from 0 to 3199. Any overlap is enough, and the
    // frame comes back unmoved: 3000 + 256 = 3256 reaches past the second screen, and -200 + 256
    // leaves 56 pixels on the first. A frame at -300 ends at -44 and meets neither.
    const QList<QRect> screens{{0, 0, 1920, 1050}, {1920, 0, 1280, 1024}};
    struct Case {
        const char* text;
        std::optional<QRect> expected;
    } cases[] = {
        {"{{1640, 866}, {256, 160}}", QRect(1640, 866, 256, 160)},
        {"{{3000, 900}, {256, 160}}", QRect(3000, 900, 256, 160)}, // on the second screen
        {"{{-200, 10}, {256, 160}}", QRect(-200, 10, 256, 160)},   // partly off
        {"{{5000, 900}, {256, 160}}", std::nullopt},               // a screen that is gone
        {"{{-300, -300}, {256, 160}}", std::nullopt},
        {"{{100.4, 99.6}, {256, 160}}", QRect(100, 100, 256, 160)},
        {"{{100, 100}, {0, 160}}", std::nullopt},
        {"{100, 100, 256, 160}", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Fractions round to the nearest pixel, so 100.4 and 99.6 both give 100. A zero width, a
        // flat list of four numbers and empty text each give no frame.
        EXPECT_EQ(restorableCameraFrame(QString::fromUtf8(c.text), screens), c.expected);
    }
    EXPECT_EQ(cameraFrameText(QRect(1640, -20, 256, 160)),
              QStringLiteral("{{1640, -20}, {256, 160}}"));
    // Writing and reading must be exact inverses, for a negative origin too, or a remembered frame
    // would come back somewhere else.
    EXPECT_EQ(cameraFrameFromText(cameraFrameText(QRect(-7, 3, 300, 200))), QRect(-7, 3, 300, 200));
}

TEST(CameraPanelPlace, FirstOpensTwentyFourPixelsFromTheRightAndBottom) {
    // 1920 - 24 - 256 = 1640 across, and 1050 - 24 - 160 = 866 down.
    EXPECT_EQ(CameraPanel::defaultFrame(QRect(0, 0, 1920, 1050)), QRect(1640, 866, 256, 160));
    // The area's own origin counts as well: 1920 + 1280 - 24 - 256 = 2920, and 30 + 994 - 24 - 160
    // = 840.
    EXPECT_EQ(CameraPanel::defaultFrame(QRect(1920, 30, 1280, 994)), QRect(2920, 840, 256, 160));
}

// What the bubble's own place must not cover moves it to the nearest free
// corner: up the right edge before across the bottom on a wide screen.
TEST(CameraPanelPlace, GivesWayToThePanelAndTheTrayAtTheNearestFreeCorner) {
    const QRect bottomTray(0, 0, 1920, 1052);
    const QRect topTray(0, 28, 1920, 1052);
    const QRect bottomRight(1640, 868, 256, 160);
    const QRect topRight(1640, 24, 256, 160);
    struct Case {
        const char* name;
        QRect available;
        std::vector<QRect> avoid;
        QRect expected;
    } cases[] = {
        {"nothing in the way", bottomTray, {}, bottomRight},
        {"the panel above a bottom tray", bottomTray, {QRect(1368, 956, 540, 88)}, topRight},
        {"the tray's row without a strut",
         QRect(0, 0, 1920, 1080),
         {QRect(0, 1056, 1920, 20)},
         QRect(1640, 896, 256, 160)},
        {"a short panel under a top tray",
         topTray,
         {QRect(1368, 36, 540, 88)},
         QRect(1640, 896, 256, 160)},
        {"a tall panel under a top tray",
         topTray,
         {QRect(1368, 36, 540, 900)},
         QRect(24, 896, 256, 160)},
        {"the right half taken", bottomTray, {QRect(960, 0, 960, 1052)}, QRect(24, 868, 256, 160)},
        {"every corner taken", bottomTray, {bottomTray}, bottomRight},
        {"a tall narrow screen",
         QRect(0, 0, 800, 2000),
         {QRect(300, 1700, 500, 300)},
         QRect(24, 1816, 256, 160)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CameraPanel::defaultFrame(c.available, c.avoid), c.expected) << c.name;
    }
}

// An earlier rule outweighs the later ones. 640 x 480 at 30 beats 1280 x 720 at 10 because the
// rate comes first; 1280 x 720 at 25 beats 160 x 120 at 30 because both rates are fluid and the
// size then decides.
TEST(CameraModeChoice, TakesAFluidRateThenTheSizeNearestThenCompressed) {
    using v4l2::CameraMode;
    const uint32_t mjpeg = V4L2_PIX_FMT_MJPEG;
    const uint32_t yuyv = V4L2_PIX_FMT_YUYV;
    const uint32_t h264 = V4L2_PIX_FMT_H264;
    // A format the chooser must pass over even when its size and rate are ideal.
    const uint32_t unknown = v4l2_fourcc('Z', 'Z', 'Z', 'Z');
    struct Case {
        const char* name;
        // A mode lists its pixel format, width and height, then its rate as a fraction: 30000 over
        // 1001 is 29.97 frames a second.
        std::vector<CameraMode> modes;
        std::optional<CameraMode> expected;
    } cases[] = {
        {"a common webcam",
         {{yuyv, 640, 480, 30, 1},
          {yuyv, 1280, 720, 10, 1},
          {mjpeg, 1920, 1080, 30, 1},
          {mjpeg, 1280, 720, 30, 1},
          {mjpeg, 1280, 720, 15, 1}},
         CameraMode{mjpeg, 1280, 720, 30, 1}},
        {"raw only: rate before size",
         {{yuyv, 1280, 720, 10, 1}, {yuyv, 640, 480, 30, 1}, {yuyv, 320, 240, 30, 1}},
         CameraMode{yuyv, 640, 480, 30, 1}},
        {"25 frames a second is fluid enough",
         {{yuyv, 160, 120, 30, 1}, {yuyv, 1280, 720, 25, 1}},
         CameraMode{yuyv, 1280, 720, 25, 1}},
        {"MJPEG before H.264 before raw",
         {{yuyv, 1280, 720, 30, 1}, {h264, 1280, 720, 30, 1}, {mjpeg, 1280, 720, 30, 1}},
         CameraMode{mjpeg, 1280, 720, 30, 1}},
        {"30 rather than 60",
         {{mjpeg, 1280, 720, 60, 1}, {mjpeg, 1280, 720, 30, 1}},
         CameraMode{mjpeg, 1280, 720, 30, 1}},
        {"29.97 counts as 30",
         {{mjpeg, 1280, 720, 30000, 1001}, {mjpeg, 640, 480, 30, 1}},
         CameraMode{mjpeg, 1280, 720, 30000, 1001}},
        {"only formats we read",
         {{unknown, 1280, 720, 30, 1}, {yuyv, 640, 360, 30, 1}},
         CameraMode{yuyv, 640, 360, 30, 1}},
        {"nothing usable", {{unknown, 1280, 720, 30, 1}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(v4l2::bestCameraMode(c.modes), c.expected);
    }
}

TEST(CameraOpenError, SaysRefusedBusyOrAbsent) {
    struct Case {
        // The errno value in FFmpeg's form, as AVERROR makes it; the rule is given this number and
        // not errno itself.
        int averror;
        CameraErrorCode code;
        const char* words;
    } cases[] = {
        {AVERROR(EACCES), CameraErrorCode::denied, "Camera permission was denied."},
        {AVERROR(EPERM), CameraErrorCode::denied, "Camera permission was denied."},
        {AVERROR(EBUSY), CameraErrorCode::unavailable, "Camera is unavailable."},
        {AVERROR(EINVAL), CameraErrorCode::unavailable, "Camera is unavailable."},
        {AVERROR(ENOENT), CameraErrorCode::notConnected, "No camera is connected."},
        {AVERROR(ENODEV), CameraErrorCode::notConnected, "No camera is connected."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        const Error error = v4l2::cameraOpenError(c.averror);
        EXPECT_TRUE(isCameraError(error, c.code));
        EXPECT_EQ(error.description(), QString::fromUtf8(c.words));
    }
}

TEST(PreviewCrop, CoversTheBubbleAroundTheCentre) {
    // The source is wider than the bubble's 1.6, so the full height stays: 720 x 1.6 = 1152
    // across, with (1280 - 1152) / 2 = 64 cut from each side.
    EXPECT_EQ(ffmpeg::aspectFillCrop({1280, 720}, {256, 160}), QRect(64, 0, 1152, 720));
    // Here the source is narrower than 1.6, so the width stays: 640 / 1.6 = 400 down, with 40 cut
    // above and below.
    EXPECT_EQ(ffmpeg::aspectFillCrop({640, 480}, {256, 160}), QRect(0, 40, 640, 400));
    EXPECT_EQ(ffmpeg::aspectFillCrop({1280, 720}, {640, 360}), QRect(0, 0, 1280, 720));
}

TEST(SyntheticCamera, IsOfferedOnlyWhenTheEnvironmentAsks) {
    const auto desktop =
        loadPlatform(PlatformChoice{PlatformChoice::Kind::unavailable, QStringLiteral("tests")});
    CapturePlatform& platform = desktop->capture();
    qunsetenv(v4l2::syntheticCameraVariable);
    // Counts by name, because the machine running the test may have real cameras in the list too.
    auto named = [](const std::vector<CaptureDevice>& devices) {
        return std::count_if(devices.begin(), devices.end(), [](const CaptureDevice& d) {
            return d.localizedName == QLatin1String("Synthetic camera");
        });
    };
    EXPECT_EQ(named(platform.cameras()), 0);
    // The same platform object is asked again after each change, so the variable has to be read on
    // every listing and not once at loading.
    qputenv(v4l2::syntheticCameraVariable, "1280x720@30");
    const auto cameras = platform.cameras();
    EXPECT_EQ(named(cameras), 1);
    ASSERT_TRUE(platform.defaultCamera());
    // Takes the synthetic camera as the last in the list, after whatever real devices come before
    // it. This copy outlives the offer and is used again below.
    const CaptureDevice synthetic = cameras.back();
    EXPECT_NO_THROW(platform.makeCameraSession(synthetic));
    qputenv(v4l2::syntheticCameraVariable, "garbage");
    EXPECT_EQ(named(platform.cameras()), 0);
    // A session for it is refused once it is no longer offered.
    try {
        platform.makeCameraSession(synthetic);
        // Reached only when no error was thrown; the failure is recorded without throwing, so the
        // handler below does not see it.
        ADD_FAILURE() << "made a session for a camera that is gone";
    } catch (const Error& e) {
        EXPECT_EQ(e.description(), QStringLiteral("No camera is connected."));
    }
    // The environment belongs to the whole process, so the variable is cleared for the tests that
    // run after this one.
    qunsetenv(v4l2::syntheticCameraVariable);
}

} // namespace
