// The overlay's picture: painting only what changed gives the renderer's
// picture of the timeline at that moment, and idle moments paint nothing.
#include "SessionFixture.h"
#include "annotations/AnnotationRenderer.h"
#include "presentation/DrawingView.h"
#include "presentation/InputEventClock.h"

#include <QPainter>
#include <functional>

namespace quillet::test {
namespace {

const QSize frame(1920, 1080);

// A screen the view paints into, region by region, as the window does.
class PaintedScreen {
public:
    explicit PaintedScreen(PresentationSession& session)
        : view(session)
        , image(frame, QImage::Format_ARGB32_Premultiplied) {
        image.fill(Qt::transparent);
        paint(view.everything(frame, 1));
    }
    QRegion update() {
        const QRegion changed = view.changes(frame, 1);
        paint(changed);
        return changed;
    }
    void paint(const QRegion& region) {
        QPainter painter(&image);
        view.paint(painter, region);
    }
    DrawingView view;
    QImage image;
};

int64_t area(const QRegion& region) {
    int64_t n = 0;
    for (const QRect& r : region) {
        n += int64_t(r.width()) * r.height();
    }
    return n;
}

// Pixels whose premultiplied channels differ by more than `tolerance`.
int64_t differing(const QImage& a, const QImage& b, int tolerance = 0) {
    int64_t n = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (std::abs(qRed(pa[x]) - qRed(pb[x])) > tolerance ||
                std::abs(qGreen(pa[x]) - qGreen(pb[x])) > tolerance ||
                std::abs(qBlue(pa[x]) - qBlue(pb[x])) > tolerance ||
                std::abs(qAlpha(pa[x]) - qAlpha(pb[x])) > tolerance) {
                ++n;
            }
        }
    }
    return n;
}

class DrawingViewTest : public SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        start(QRectF(QPointF(0, 0), QSizeF(frame)), false);
        screen = std::make_unique<PaintedScreen>(session);
    }

    // The renderer's picture of the whole timeline now.
    QImage expected() const {
        return *AnnotationRenderer::image(session.timeline(), session.mediaNow(), QSizeF(frame));
    }

    void drag(MarkPoint from, MarkPoint to, int steps, bool release = true) {
        host += 1.0 / 60;
        session.begin(from);
        screen->update();
        for (int i = 1; i <= steps; ++i) {
            host += 1.0 / 60;
            const double f = double(i) / steps;
            // A little wave, so pen strokes curve.
            session.move({from.x + (to.x - from.x) * f,
                          from.y + (to.y - from.y) * f + 0.02 * std::sin(f * 6)});
            screen->update();
        }
        if (release) {
            session.endMark();
            screen->update();
        }
    }

    std::unique_ptr<PaintedScreen> screen;
};

// After every step the painted screen is the renderer's picture. The mark
// being drawn never crosses a finished one here: where they overlap the
// overlay lays one over the other, while the renderer merges them.
TEST_F(DrawingViewTest, PaintingTheChangesShowsTheTimeline) {
    struct Step {
        const char* what;
        std::function<void()> run;
    };
    const Step steps[] = {
        {"pen",
         [&] {
             session.select(PresentationTool::pen);
             drag({0.05, 0.1}, {0.4, 0.15}, 30);
         }},
        {"pen dot",
         [&] {
             session.begin({0.3, 0.3});
             session.move({0.3, 0.3});
             session.endMark();
         }},
        {"arrow",
         [&] {
             session.select(PresentationTool::arrow);
             drag({0.5, 0.1}, {0.9, 0.3}, 12);
         }},
        {"rectangle",
         [&] {
             session.select(PresentationTool::rectangle);
             drag({0.1, 0.5}, {0.3, 0.9}, 12);
         }},
        {"circle",
         [&] {
             session.select(PresentationTool::circle);
             drag({0.4, 0.45}, {0.7, 0.95}, 12);
         }},
        {"a drag beyond the view",
         [&] {
             session.select(PresentationTool::pen);
             drag({0.95, 0.5}, {1.2, 0.6}, 8);
         }},
        {"laser moving",
         [&] {
             session.select(PresentationTool::laser);
             for (int i = 0; i < 40; ++i) {
                 mouse = QPointF(800 + 12 * i, 600 + 5 * i);
                 tick();
                 screen->update();
             }
         }},
        {"laser resting", [&] { tick(30); }},
        {"laser leaving",
         [&] {
             mouse = QPointF(-10, -10);
             tick();
         }},
        {"hand",
         [&] {
             mouse = QPointF(1500, 300);
             session.select(PresentationTool::hand);
             for (int i = 0; i < 10; ++i) {
                 mouse += QPointF(7, 3);
                 tick();
                 screen->update();
             }
         }},
        {"interact again", [&] { session.select(PresentationTool::interact); }},
        {"undo", [&] { session.undo(); }},
        {"escape while drawing",
         [&] {
             session.select(PresentationTool::pen);
             drag({0.75, 0.75}, {0.95, 0.95}, 10, false);
             session.escape();
         }},
        {"clear", [&] { session.clear(); }},
    };
    for (const Step& step : steps) {
        step.run();
        screen->update();
        EXPECT_EQ(differing(screen->image, expected()), 0) << step.what;
    }
}

TEST_F(DrawingViewTest, IdleMomentsPaintNothing) {
    session.select(PresentationTool::pen);
    drag({0.1, 0.1}, {0.4, 0.2}, 20);
    session.select(PresentationTool::interact);
    screen->update();
    for (int i = 0; i < 10; ++i) {
        host += 1.0 / 60;
        session.tick();
        EXPECT_TRUE(screen->update().isEmpty());
    }
}

// A frame that comes after the stop handed the timeline over finds an empty
// list: it clears what was drawn instead of reading the marks it remembers.
TEST_F(DrawingViewTest, AFrameAfterTheFinishClearsThePicture) {
    session.select(PresentationTool::pen);
    drag({0.1, 0.1}, {0.4, 0.2}, 20);
    session.select(PresentationTool::rectangle);
    drag({0.5, 0.5}, {0.7, 0.8}, 10);
    screen->update();
    ASSERT_EQ(session.finish().marks.size(), 2u);
    EXPECT_FALSE(screen->update().isEmpty());
    EXPECT_EQ(differing(screen->image, expected()), 0);
    EXPECT_TRUE(screen->update().isEmpty());
}

// The laser and a growing stroke repaint a small part of the frame.
TEST_F(DrawingViewTest, MovingThingsRepaintOnlyAroundThemselves) {
    const int64_t whole = int64_t(frame.width()) * frame.height();
    session.select(PresentationTool::laser);
    int64_t largest = 0;
    for (int i = 0; i < 60; ++i) {
        mouse = QPointF(300 + 15 * i, 300 + 8 * i);
        tick();
        largest = std::max(largest, area(screen->update()));
    }
    EXPECT_GT(largest, 0);
    EXPECT_LT(largest, whole / 100) << "laser";

    session.select(PresentationTool::pen);
    screen->update();
    host += 0.01;
    session.begin({0.1, 0.5});
    screen->update();
    largest = 0;
    for (int i = 1; i <= 200; ++i) {
        host += 1.0 / 60;
        session.move({0.1 + 0.004 * i, 0.5 + 0.1 * std::sin(i * 0.05)});
        largest = std::max(largest, area(screen->update()));
    }
    EXPECT_LT(largest, whole / 200) << "pen";
}

// Event timestamps in the window system's milliseconds become host seconds
// that keep the events' spacing, never later than their delivery.
TEST(InputEventClockTest, KeepsTheSpacingOfQueuedEvents) {
    struct Event {
        uint64_t milliseconds;
        double delivered;
        double expected;
    };
    const Event events[] = {
        {5000, 10.010, 10.010},                         // the first sets the offset
        {5016, 10.026, 10.026}, {5032, 10.100, 10.042}, // delivered late: its own time
        {5048, 10.100, 10.058}, {5060, 10.065, 10.065}, // delivered sooner: the offset improves
        {5070, 10.074, 10.074},                         // and is never later than the delivery
        {0, 10.2, 10.2},                                // no timestamp: the delivery
    };
    InputEventClock clock;
    for (const Event& e : events) {
        EXPECT_NEAR(clock.hostTime(e.milliseconds, e.delivered), e.expected, 1e-9)
            << e.milliseconds;
    }
    // The X server's 32-bit clock wraps after 49.7 days: the estimate starts afresh.
    const Event wrapping[] = {
        {4294967000, 50.0, 50.0},
        {4294967200, 50.2, 50.2},
        {100, 50.4, 50.4},
        {116, 50.5, 50.416},
    };
    InputEventClock wrapped;
    for (const Event& e : wrapping) {
        EXPECT_NEAR(wrapped.hostTime(e.milliseconds, e.delivered), e.expected, 1e-6)
            << e.milliseconds;
    }
}

} // namespace
} // namespace quillet::test
