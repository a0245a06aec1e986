#include "QtPrinting.h"
#include "ScreenshotFolders.h"
#include "platform/x11/AreaSelectionOverlay.h"
#include "platform/x11/MaimScreenshotTool.h"
#include "screenshots/ScreenshotService.h"

#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <xcb/xcb.h>

using namespace quillet;
using quillet::test::ScreenshotFolders;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

namespace {

constexpr int captureTimeoutMs = 20000;
// The two colours are far apart, so one pixel is enough to tell the windows from each other.
const QColor windowColour(0x20, 0xA0, 0x60);
const QColor panelColour(0xE0, 0x30, 0xC0);

struct XcbDisconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
// XCB hands replies over as malloc'ed memory that the caller must release with free, not delete.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeReply>;

// A second X client, as another program on the desktop would be.
class OtherClient {
public:
    OtherClient()
        : m_connection(xcb_connect(nullptr, nullptr)) {
        // xcb_connect returns an object even when it fails, so the error has to be asked for.
        // After a failure m_root stays XCB_NONE, and the object still needs xcb_disconnect.
        if (!xcb_connection_has_error(m_connection.get())) {
            m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection.get())).data->root;
        }
    }

    // True while someone else holds both the keyboard and the pointer, as the
    // selection does once it waits for input.
    bool inputIsGrabbed() {
        // The grab can be tested only by attempting one: the server answers AlreadyGrabbed when
        // another client holds the device. The keyboard comes first, and the pointer is left alone
        // unless the keyboard is taken.
        xcb_connection_t* c = m_connection.get();
        const auto keyboard = xcb_grab_keyboard(c, 0, m_root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC,
                                                XCB_GRAB_MODE_ASYNC);
        // The ungrab is queued before the reply is awaited, so if the attempt succeeds the
        // keyboard is held for the shortest time and the selection can still take it. If another
        // client has the grab, this request does nothing.
        xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
        XcbReply<xcb_grab_keyboard_reply_t> k(xcb_grab_keyboard_reply(c, keyboard, nullptr));
        if (!k || k->status != XCB_GRAB_STATUS_ALREADY_GRABBED) {
            return false;
        }
        const auto pointer = grabPointerRequest();
        xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
        XcbReply<xcb_grab_pointer_reply_t> p(xcb_grab_pointer_reply(c, pointer, nullptr));
        return p && p->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
    }

    // Unlike the probe above, this keeps the pointer until ungrabPointer is called or the
    // connection closes.
    bool grabPointer() {
        XcbReply<xcb_grab_pointer_reply_t> p(
            xcb_grab_pointer_reply(m_connection.get(), grabPointerRequest(), nullptr));
        return p && p->status == XCB_GRAB_STATUS_SUCCESS;
    }
    void ungrabPointer() {
        xcb_ungrab_pointer(m_connection.get(), XCB_CURRENT_TIME);
        // An ungrab has no reply to wait for, so without the flush it could sit in the client's
        // buffer and the pointer would stay grabbed.
        xcb_flush(m_connection.get());
    }

private:
    xcb_grab_pointer_cookie_t grabPointerRequest() {
        return xcb_grab_pointer(m_connection.get(), 0, m_root, 0, XCB_GRAB_MODE_ASYNC,
                                XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME);
    }

    std::unique_ptr<xcb_connection_t, XcbDisconnect> m_connection;
    xcb_window_t m_root = XCB_NONE;
};

// Runs a command while the event loop keeps serving our windows and the
// clipboard; returns its standard output.
QByteArray runWhileServing(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // QProcess::waitForFinished would block the event loop. A program asking this process for the
    // clipboard would then wait for an answer that could not come.
    const bool done =
        QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 10000);
    EXPECT_TRUE(done) << program.toStdString() << " did not finish";
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

// xdotool input for slop, which polls: every button and key is held for a
// moment so that a poll sees it.
QStringList click(QPoint at, int button = 1) {
    // The list is one chain of xdotool commands run by a single process. Button 1 is the left
    // button and 3 the right.
    return {QStringLiteral("mousemove"), QString::number(at.x()),   QString::number(at.y()),
            QStringLiteral("mousedown"), QString::number(button),   QStringLiteral("sleep"),
            QStringLiteral("0.1"),       QStringLiteral("mouseup"), QString::number(button)};
}
QStringList drag(QPoint from, QPoint to) {
    // Stopping halfway gives the poll a position between the ends while the button is down. From
    // (900, 500) to (1100, 620) that is (1000, 560).
    const QPoint middle = (from + to) / 2;
    auto move = [](QPoint p) {
        return QStringList{QStringLiteral("mousemove"), QString::number(p.x()),
                           QString::number(p.y()), QStringLiteral("sleep"), QStringLiteral("0.1")};
    };
    return move(from) +
           QStringList{QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("sleep"),
                       QStringLiteral("0.1")} +
           move(middle) + move(to) + QStringList{QStringLiteral("mouseup"), QStringLiteral("1")};
}
QStringList key(const QString& name) {
    return {QStringLiteral("keydown"), name, QStringLiteral("sleep"), QStringLiteral("0.1"),
            QStringLiteral("keyup"),   name};
}

QColor pixelAt(const QImage& image, QPoint p) {
    // QColor's equality also compares the colour model, so the pixel is brought to RGB like the
    // constants it is compared with.
    return image.pixelColor(p).toRgb();
}

class ScreenshotDesktop : public testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp also keeps the test body from running, so nothing tries to capture on
        // another platform.
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            GTEST_SKIP() << "needs the X11 test desktop";
        }
    }

    // A window of one colour at a known place, with the keyboard or not.
    std::unique_ptr<QWidget> showWindow(QColor colour, QRect geometry, bool focusable) {
        auto window = std::make_unique<QWidget>();
        window->setWindowTitle(focusable ? QStringLiteral("panel") : QStringLiteral("known"));
        if (!focusable) {
            window->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
            window->setAttribute(Qt::WA_ShowWithoutActivating);
        }
        QPalette palette;
        palette.setColor(QPalette::Window, colour);
        window->setPalette(palette);
        window->setAutoFillBackground(true);
        window->setGeometry(geometry);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The service hides the focused window, so a panel must really be active before a capture
        // starts.
        if (focusable) {
            window->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        }
        // On screen once the compositor shows it and the frame is known.
        QWidget* w = window.get();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                // The pixel is taken from the whole screen rather than from the widget, so it
                // matches only once the window is drawn and nothing covers its centre.
                const QPoint centre = w->geometry().center();
                const QImage shown = QGuiApplication::primaryScreen()
                                         ->grabWindow(0, centre.x(), centre.y(), 1, 1)
                                         .toImage();
                // The two rectangles differ once the window manager's frame has been reported.
                // Tests that read frameGeometry rely on this, so the desktop needs a window
                // manager that adds frames.
                return w->frameGeometry() != w->geometry() &&
                       pixelAt(shown, QPoint(0, 0)) == colour;
            },
            10000));
        return window;
    }

    // Starts a capture, plays the input once the selection waits for it, and
    // waits for the end.
    void captureWithInput(ScreenshotService& service, const QStringList& input) {
        // Input sent before the selection holds the keyboard and pointer would go to the desktop
        // instead, and the capture would then wait until the timeout.
        service.capture();
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_other.inputIsGrabbed(); }, 10000))
            << "the selection never took the keyboard and pointer";
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), input);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !service.capturing(); }, captureTimeoutMs));
        // The capture can end while xdotool is still working through its last commands. Waiting
        // here avoids destroying a running QProcess and lets it release what it pressed.
        xdotool.waitForFinished();
    }

    void captureAndWait(ScreenshotService& service) {
        service.capture();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !service.capturing(); }, captureTimeoutMs));
    }

    QImage savedPicture(const ScreenshotService& service) {
        // Expects exactly one file in Pictures, so a test that captures several times must remove
        // each picture before calling this again.
        EXPECT_EQ(service.message(), "Saved to Pictures and copied to clipboard");
        EXPECT_EQ(m_folders.filesInPictures(), QStringList{service.lastURL()});
        EXPECT_THAT(m_folders.temporaryFiles(), IsEmpty());
        // If the file cannot be read as PNG the image is null, and the callers' size checks fail.
        return QImage(service.lastURL(), "PNG");
    }

    ScreenshotFolders m_folders;
    OtherClient m_other;
};

// The panel is hidden by whoever shows it (the tray controller) when the
// capture begins; the service itself hides nothing, not even a window of ours
// that has the keyboard, such as the drawing overlay while a tool draws.
TEST_F(ScreenshotDesktop, ScreenCaptureShowsTheScreenWithoutThePanel) {
    const auto known = showWindow(windowColour, QRect(200, 150, 320, 240), false);
    const auto focused = showWindow(panelColour, QRect(700, 300, 200, 150), true);
    ASSERT_EQ(QGuiApplication::focusWindow(), focused->windowHandle());
    const QColor panelBlue(0x30, 0x40, 0xE0);
    const auto panel = showWindow(panelBlue, QRect(1100, 300, 200, 150), false);
    ASSERT_EQ(QGuiApplication::focusWindow(), focused->windowHandle());

    x11::MaimScreenshotTool tool;

    ScreenshotService service(tool);
    QObject::connect(&service, &ScreenshotService::capturingChanged, panel.get(), [&] {
        if (service.capturing()) {
            panel->hide();
        }
    });
    service.setMode(ScreenshotMode::screen);
    service.capture();
    EXPECT_EQ(service.message(), "Drag to select. Click selects a window. Escape cancels.");
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(focused->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.capturing(); }, captureTimeoutMs));

    const QImage picture = savedPicture(service);
    QScreen* screen = QGuiApplication::primaryScreen();
    EXPECT_EQ(picture.size(), screen->geometry().size() * screen->devicePixelRatio());
    EXPECT_EQ(pixelAt(picture, known->geometry().center()), windowColour);
    EXPECT_EQ(pixelAt(picture, known->geometry().topLeft() + QPoint(2, 2)), windowColour);
    EXPECT_EQ(pixelAt(picture, focused->geometry().center()), panelColour);
    EXPECT_NE(pixelAt(picture, panel->geometry().center()), panelBlue);

    // Another X client reads the same picture from the clipboard.
    const QImage pasted = QImage::fromData(
        runWhileServing(QStringLiteral("xclip"),
                        {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                         QStringLiteral("-t"), QStringLiteral("image/png"), QStringLiteral("-o")}),
        "PNG");
    EXPECT_EQ(pasted.size(), picture.size());
    EXPECT_EQ(pixelAt(pasted, known->geometry().center()), windowColour);
}

TEST_F(ScreenshotDesktop, SelectionsTakeTheDraggedAreaOrTheClickedWindow) {
    const auto known = showWindow(windowColour, QRect(200, 150, 320, 240), false);
    // With no window focused the service has nothing to hide, so the known window stays available
    // for selection.
    ASSERT_EQ(QGuiApplication::focusWindow(), nullptr);
    // A clicked window is captured with its frame, so the expected size comes from frameGeometry
    // and not from geometry.
    const QRect frame = known->frameGeometry();
    const QPoint inside = known->geometry().center();
    // Both ends count, so this drag covers 1100 - 900 + 1 = 201 by 620 - 500 + 1 = 121 pixels. It
    // lies clear of the known window.
    const QPoint from(900, 500), to(1100, 620);

    struct Case {
        const char* name;
        ScreenshotMode mode;
        QStringList input;
        QRect expected; // in screen coordinates
    };
    const std::vector<Case> cases = {
        {"area drag", ScreenshotMode::area, drag(from, to), QRect(from, to)},
        {"area click on a window", ScreenshotMode::area, click(inside), frame},
        {"window click", ScreenshotMode::window, click(inside), frame},
        {"window drag takes the window it ends on", ScreenshotMode::window,
         drag(QPoint(800, 600), inside), frame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        x11::MaimScreenshotTool tool;
        ScreenshotService service(tool);
        service.setMode(c.mode);
        captureWithInput(service, c.input);
        const QImage picture = savedPicture(service);
        // Like QRect(from, to), slop counts both end pixels of a drag.
        EXPECT_EQ(picture.size(), c.expected.size());
        // The dragged area shows bare desktop whose colour is not known, so its size alone is
        // checked.
        if (c.expected == frame) {
            // The picture begins at the frame's corner, so the screen position is shifted by that
            // corner to find the same pixel.
            EXPECT_EQ(pixelAt(picture, inside - frame.topLeft()), windowColour);
        }
        // The next case's savedPicture allows a single file in Pictures.
        QFile::remove(service.lastURL());
    }
}

// While the user drags, what will be taken shows through undimmed, outlined
// in black and white, with its size in pixels beside it; the rest is dimmed.
TEST_F(ScreenshotDesktop, TheAreaSelectionShowsWhatItWillTake) {
    const auto known = showWindow(windowColour, QRect(200, 150, 600, 400), false);
    x11::MaimScreenshotTool tool;
    ScreenshotService service(tool);
    service.setMode(ScreenshotMode::area);
    service.capture();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_other.inputIsGrabbed(); }, 10000));
    const QPoint from(300, 250), to(500, 400);
    QProcess press;
    press.start(QStringLiteral("xdotool"),
                {"mousemove", "300", "250", "sleep", "0.1", "mousedown", "1", "sleep", "0.1",
                 "mousemove", "400", "320", "sleep", "0.1", "mousemove", "500", "400"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return press.state() == QProcess::NotRunning; }, 10000));
    x11::AreaSelectionOverlay* overlay = nullptr;
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        if (w->title() == u"Quillet area selection" && w->isVisible()) {
            overlay = static_cast<x11::AreaSelectionOverlay*>(w);
        }
    }
    ASSERT_NE(overlay, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return overlay->pixelSelection() == QRect(from, to); }, 5000))
        << overlay->pixelSelection().width();
    EXPECT_EQ(x11::AreaSelectionOverlay::sizeText(overlay->pixelSelection().size()), u"201 × 151");
    // What the screen shows now, as another program would read it.
    QImage shown;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            shown = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            return pixelAt(shown, QPoint(400, 320)) == windowColour &&
                   pixelAt(shown, to - QPoint(3, 3)) == windowColour &&
                   pixelAt(shown, QPoint(700, 500)) != windowColour;
        },
        5000));
    if (const QByteArray keep = qgetenv("QUILLET_TEST_SCREENSHOTS"); !keep.isEmpty()) {
        shown.save(QString::fromLocal8Bit(keep) + "/area-selection.png");
    }
    // Inside, the window as it is; outside, the same window darker.
    const QColor dimmed = pixelAt(shown, QPoint(700, 500));
    EXPECT_LT(dimmed.value(), windowColour.value() * 0.7) << dimmed.name().toStdString();
    // The outline just outside the selection: white, then black beyond it.
    EXPECT_EQ(pixelAt(shown, QPoint(from.x() - 1, 320)), QColor(Qt::white));
    EXPECT_LT(pixelAt(shown, QPoint(from.x() - 2, 320)).value(), 60);
    QProcess::execute(QStringLiteral("xdotool"), {"mouseup", "1"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.capturing(); }, captureTimeoutMs));
    const QImage picture = savedPicture(service);
    EXPECT_EQ(picture.size(), QSize(201, 151));
    // The picture is the screen as it was, never the dimming or the outline.
    EXPECT_EQ(pixelAt(picture, QPoint(0, 0)), windowColour);
    EXPECT_EQ(pixelAt(picture, QPoint(200, 150)), windowColour);
}

TEST_F(ScreenshotDesktop, CancelledSelectionLeavesNoFile) {
    struct Case {
        const char* name;
        QStringList input;
    };
    // Button 3 is the right button. Unlike a failed capture, cancelling must not raise
    // needsPermission or set a last picture.
    for (const Case& c : {Case{"Escape", key(QStringLiteral("Escape"))},
                          Case{"right click", click(QPoint(1000, 600), 3)}}) {
        SCOPED_TRACE(c.name);
        x11::MaimScreenshotTool tool;
        ScreenshotService service(tool);
        captureWithInput(service, c.input);
        EXPECT_EQ(service.message(), "Screenshot canceled");
        EXPECT_FALSE(service.needsPermission());
        EXPECT_TRUE(service.lastURL().isEmpty());
        EXPECT_THAT(m_folders.filesInPictures(), IsEmpty());
        EXPECT_THAT(m_folders.temporaryFiles(), IsEmpty());
    }
}

TEST_F(ScreenshotDesktop, RepeatedCapturesRunTheToolOnceEachAndKeepEveryPicture) {
    x11::MaimScreenshotTool tool;
    ScreenshotService service(tool);
    service.setMode(ScreenshotMode::screen);
    QSignalSpy capturing(&service, &ScreenshotService::capturingChanged);
    service.capture();
    // Called while the first capture is still running, so it must be ignored rather than queued or
    // run alongside.
    service.capture();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.capturing(); }, captureTimeoutMs));
    // One change when the capture starts and one when it ends. A second run would add more changes
    // and another file.
    EXPECT_EQ(capturing.count(), 2);
    const QString first = service.lastURL();
    EXPECT_EQ(m_folders.filesInPictures(), QStringList{first});

    captureAndWait(service);
    const QString second = service.lastURL();
    // The second picture may follow within moments, so its name must differ even then or it would
    // replace the first.
    EXPECT_NE(second, first);
    EXPECT_THAT(m_folders.filesInPictures(), testing::UnorderedElementsAre(first, second));
}

TEST_F(ScreenshotDesktop, SelectionThatCannotGrabThePointerIsACaptureFailure) {
    // Holding the pointer from another client makes the selection's own grab fail, which is the
    // failure this test needs.
    ASSERT_TRUE(m_other.grabPointer());
    x11::MaimScreenshotTool tool;
    ScreenshotService service(tool);
    captureAndWait(service);
    // Released even if the wait timed out, because a failed ASSERT inside captureAndWait leaves
    // that helper and not this test.
    m_other.ungrabPointer();
    EXPECT_THAT(service.message().toStdString(), StartsWith("Capture failed: "));
    EXPECT_THAT(service.message().toStdString(), HasSubstr("grab"));
    // A failed grab raises needsPermission, which is how callers can tell it from a cancelled
    // selection.
    EXPECT_TRUE(service.needsPermission());
    EXPECT_THAT(m_folders.filesInPictures(), IsEmpty());
    EXPECT_THAT(m_folders.temporaryFiles(), IsEmpty());
}

} // namespace
