/*
 * Shows a Qt window filled with one colour and polls the X server's root image until that colour
 * appears at the window's centre, which ties Qt's drawing to what X11 reads back.
 */
#include "fixtures/Desktop.h"
#include "platform/x11/X11Connection.h"

#include <QPainter>
#include <QRasterWindow>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::test;

namespace {

class SolidWindow : public QRasterWindow {
public:
    explicit SolidWindow(QColor colour)
        : m_colour(colour) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(QRect(QPoint(), size()), m_colour);
    }

private:
    QColor m_colour;
};

// What the X server shows at a root position, as 0xRRGGBB.
uint32_t rootPixel(x11::X11Connection& c, QPoint at) {
    x11::XcbReply<xcb_get_image_reply_t> reply(
        xcb_get_image_reply(c.get(),
                            xcb_get_image(c.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, c.root(),
                                          int16_t(at.x()), int16_t(at.y()), 1, 1, ~0u),
                            nullptr));
    if (!reply || xcb_get_image_data_length(reply.get()) < 4) {
        // A failed read gives a value with its top byte set, which no 0xRRGGBB colour has, so the
        // polling simply tries again.
        return 0xffffffff;
    }
    const uint8_t* p = xcb_get_image_data(reply.get());
    // The bytes are taken as blue, green, red: cc 66 33 in memory becomes 0x3366cc.
    return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

TEST(X11Smoke, AQtWindowsPixelsReadBackThroughX11) {
    if (!onTestDesktop()) {
        GTEST_SKIP() << "needs the test desktop";
    }
    SolidWindow window(QColor(0x33, 0x66, 0xcc));
    window.setGeometry(400, 300, 300, 200);
    window.show();
    // Until the window is exposed it may not have been painted, and its final geometry may not be
    // known.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto connection = x11::X11Connection::open();
    const QPoint centre = window.geometry().center();
    // The compositing manager paints a frame or two later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rootPixel(*connection, centre) == 0x3366cc; }, 5000));
}

} // namespace
