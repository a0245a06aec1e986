// The drawing tools on GNOME's Wayland session, drawn through Xwayland
// (scripts/gnome-desktop --xwayland): a pen stroke made with mutter's
// injected pointer is in the movie where it was drawn, and with the interact
// tool a click reaches the Wayland window under the overlay.
#include "GnomeDriver.h"
#include "e2e/DesktopDriver.h"
#include "platform/linux/PlatformLoader.h"
#include "presentation/PresentationSession.h"
#include "recorder/Recorder.h"
#include "support/CurrentRecording.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScreen>
#include <gtest/gtest.h>
#include <optional>

namespace quillet::e2e {
namespace {

const QColor blue(0x22, 0x66, 0xaa);

// A full-screen Wayland window that counts the presses it gets.
class PressedWindow : public FlatWindow {
public:
    using FlatWindow::FlatWindow;
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

bool xwaylandWindowShown(const QString& title) {
    return run("xdotool", {"search", "--onlyvisible", "--name", title}).exitCode == 0;
}

// The top left of the drawing toolbar on Xwayland's screen, or none.
std::optional<QPoint> toolbarOrigin() {
    const ProcessResult r = run("xdotool", {"search", "--onlyvisible", "--name",
                                            "^Quillet drawing tools$", "getwindowgeometry"});
    static const QRegularExpression position(QStringLiteral("Position: (\\d+),(\\d+)"));
    const QRegularExpressionMatch m = position.match(QString::fromUtf8(r.out));
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    return QPoint(m.captured(1).toInt(), m.captured(2).toInt());
}

// A press on a toolbar button, by mutter's injected pointer; the buttons sit
// in a row from the bar's left, 35 apart, their centres 27 below its top.
bool pressToolbarButton(QPoint origin, int index) {
    const QPoint at = origin + QPoint(27 + 35 * index, 27);
    return gnomeInput({"click", QString::number(at.x()), QString::number(at.y())});
}

TEST(WaylandDrawing, APenStrokeIsInTheMovieAndClicksPassThroughWhileInteracting) {
    if (!inGnomeDesktop() || qEnvironmentVariableIsEmpty("DISPLAY")) {
        GTEST_SKIP() << "needs the GNOME desktop with Xwayland (scripts/gnome-desktop "
                        "--xwayland)";
    }
    qputenv("QUILLET_DRAWING_LAYER_PROGRAM", QUILLET_BINARY);
    const std::unique_ptr<DesktopPlatform> platform = loadPlatform();
    ASSERT_EQ(platform->name(), u"wayland");
    ASSERT_TRUE(platform->capture().supportsDrawingTools());
    ASSERT_NE(platform->drawingLayer(), nullptr);
    Recorder recorder(platform->capture());
    recorder.presenter().setDrawingLayer(platform->drawingLayer());
    recorder.setSystemAudio(false);
    recorder.setSaveLocationPrompt(
        [](SaveLocationRequest) -> Task<std::optional<QString>> { co_return std::nullopt; });
    recorder.setPresentation(true);
    ASSERT_TRUE(recorder.presentation()) << recorder.drawingToolsUnavailable().toStdString();

    PressedWindow window(blue);
    ASSERT_TRUE(window.showAndWait(true));
    // The window takes a click at all, before any overlay.
    ASSERT_TRUE(gnomeInput({"click", "1200", "300"}));
    ASSERT_TRUE(waitUntil([&] { return window.presses > 0; }, 3000))
        << "no click reaches the window";
    ChooserAnswer chooser("share", QStringLiteral("#1"));
    recorder.startTask();
    ASSERT_TRUE(chooser.wait()) << chooser.output().toStdString();
    ASSERT_TRUE(waitUntil([&] { return recorder.recording() || !recorder.busy(); }, 20000));
    ASSERT_TRUE(recorder.recording()) << recorder.error().toStdString();
    ASSERT_TRUE(waitUntil([&] { return recordingOf(recorder).captureStarted; }, 10000));
    // Record hides this process's focused window, meant to be the panel.
    window.showAndWait(true);
    ASSERT_TRUE(waitUntil([&] { return recorder.presenter().hasCanvas(); }, 15000))
        << recorder.presenter().message().toStdString();
    ASSERT_TRUE(waitUntil([] { return xwaylandWindowShown("Quillet drawing tools"); }, 10000))
        << "no toolbar on Xwayland";
    ASSERT_TRUE(waitUntil([] { return xwaylandWindowShown("Quillet drawing"); }, 10000));

    // The toolbar's pen, pressed: the bar is reachable above the overlay.
    const std::optional<QPoint> origin = toolbarOrigin();
    ASSERT_TRUE(origin) << "the toolbar's place is unknown";
    ASSERT_TRUE(pressToolbarButton(*origin, 2));
    ASSERT_TRUE(
        waitUntil([&] { return recorder.presenter().tool() == PresentationTool::pen; }, 5000))
        << "the toolbar did not take the press";
    spin(300);
    // A vertical stroke far from the toolbar at the bottom.
    const QPoint from(600, 250);
    const QPoint to(600, 450);
    ASSERT_TRUE(gnomeInput({"drag", QString::number(from.x()), QString::number(from.y()),
                            QString::number(to.x()), QString::number(to.y())}));
    // mutter sends frames only on change.
    for (int i = 0; i < 10; ++i) {
        window.paintNow(QColor(0x22, 0x66, i % 2 ? 0xaa : 0xab));
        spin(100);
    }

    // Interacting, a click goes to the window under the overlay.
    ASSERT_TRUE(pressToolbarButton(*origin, 0));
    ASSERT_TRUE(
        waitUntil([&] { return recorder.presenter().tool() == PresentationTool::interact; }, 5000));
    spin(500);
    const int before = window.presses;
    ASSERT_TRUE(gnomeInput({"click", "1200", "300"}));
    EXPECT_TRUE(waitUntil([&] { return window.presses > before; }, 3000))
        << "the click did not pass through the overlay";
    for (int i = 0; i < 10; ++i) {
        window.paintNow(QColor(0x22, 0x66, i % 2 ? 0xaa : 0xab));
        spin(100);
    }
    const QString folder = recordingOf(recorder).directory.value_or(QString());
    recorder.stopTask();
    ASSERT_TRUE(waitUntil([&] { return !recorder.busy(); }, 60000));

    // The helper's drawings came back, on the movie's clock.
    const AnnotationTimeline& drawn = recordingOf(recorder).annotationTimeline;
    ASSERT_EQ(drawn.marks.size(), 1u) << "the drawings stayed with the helper";
    const double length =
        probe(folder + "/Screen.mp4")["format"].toObject()["duration"].toString().toDouble();
    EXPECT_GE(drawn.marks.front().began, 0);
    EXPECT_LT(drawn.marks.front().began, length);
    EXPECT_GE(drawn.marks.front().points.size(), 2u);

    const QImage picture = lastFrame(folder + "/Screen.mp4");
    ASSERT_FALSE(picture.isNull());
    picture.save(QDir::tempPath() + "/quillet-wayland-drawing.png");
    const QPoint middle = (from + to) / 2;
    const std::optional<QPointF> mark =
        redCentre(picture, QRect(middle.x() - 30, middle.y() - 2, 61, 5));
    ASSERT_TRUE(mark) << "no mark near the stroke";
    EXPECT_NEAR(mark->x(), middle.x(), 2);
    const std::optional<QPointF> column =
        redCentre(picture, QRect(middle.x() - 2, from.y() - 40, 5, to.y() - from.y() + 81));
    ASSERT_TRUE(column);
    EXPECT_NEAR(column->y(), middle.y(), 4);
}

} // namespace
} // namespace quillet::e2e
