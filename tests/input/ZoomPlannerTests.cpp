// The zoom that follows the clicks, from the input timeline alone.

#include "input/ZoomPlanner.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

const QSize kFrame(1920, 1080);
const QRectF kWhole(0, 0, 1920, 1080);

InputTimeline pressesAt(std::vector<std::pair<double, QPointF>> presses) {
    InputTimeline timeline;
    timeline.frame = kFrame;
    timeline.clicksAndKeys = true;
    for (const auto& [time, at] : presses) {
        timeline.clicks.push_back({time, 1, true, at});
        timeline.clicks.push_back({time + 0.1, 1, false, at});
    }
    return timeline;
}

double scaleOf(const QRectF& rect) {
    return kFrame.width() / rect.width();
}

// What the zoom shows at a time: its scale, and a point that must be in it
// (none: the whole frame is shown).
struct Expected {
    double time;
    std::optional<QPointF> inside;
    double minimumScale = 1.5;
};

struct Case {
    const char* name;
    InputTimeline timeline;
    std::vector<Expected> expected;
};

TEST(ZoomPlanner, FollowsThePresses) {
    InputTimeline withKeys = pressesAt({{2.0, {600, 400}}});
    withKeys.keys.push_back({3.2, "T", false, false, true});
    withKeys.keys.push_back({4.4, "S", false, false, true});
    const std::vector<Case> cases{
        {"one click: in by the press, centred, out after the hold",
         pressesAt({{2.0, {960, 540}}}),
         {{1.0, std::nullopt},
          {2.0, QPointF(960, 540), 2.0},
          {3.4, QPointF(960, 540), 2.0},
          {2.0 + ZoomPlanner::kHoldSeconds + ZoomPlanner::kEaseSeconds + 0.01, std::nullopt}}},
        {"a burst nearby: held through it, in view throughout",
         pressesAt({{2.0, {800, 500}}, {2.6, {900, 560}}, {3.3, {860, 460}}, {4.0, {820, 520}}}),
         {{2.0, QPointF(800, 500)},
          {2.7, QPointF(900, 560)},
          {3.5, QPointF(860, 460)},
          {5.2, QPointF(820, 520)},
          {4.0 + ZoomPlanner::kHoldSeconds + ZoomPlanner::kEaseSeconds + 0.01, std::nullopt}}},
        {"clicks far apart in time: out between them",
         pressesAt({{1.0, {400, 300}}, {8.0, {1500, 800}}}),
         {{1.0, QPointF(400, 300), 2.0}, {5.0, std::nullopt}, {8.0, QPointF(1500, 800), 2.0}}},
        {"clicks far apart in place: glides from one to the other",
         pressesAt({{1.0, {200, 200}}, {2.0, {1700, 900}}}),
         {{1.0, QPointF(200, 200), 2.0},
          {2.0, QPointF(1700, 900), 2.0},
          {2.6, QPointF(1700, 900)}}},
        {"clicks at the edges: the rectangle stays inside the frame",
         pressesAt({{1.0, {0, 0}}, {4.0, {1919, 1079}}, {8.0, {1919, 0}}}),
         {{1.0, QPointF(0, 0), 2.0},
          {4.0, QPointF(1919, 1079), 2.0},
          {8.0, QPointF(1919, 0), 2.0}}},
        {"keys keep it held past the clicks' hold",
         withKeys,
         {{2.0, QPointF(600, 400), 2.0}, {5.5, QPointF(600, 400), 2.0}, {7.0, std::nullopt}}},
        // The timeline leaves a pause out: presses either side of one come
        // as close as the recording shows them.
        {"a pause in the middle: no gap where the pause was",
         pressesAt({{3.0, {1000, 600}}, {3.8, {1040, 620}}}),
         {{3.0, QPointF(1000, 600)}, {3.4, QPointF(1000, 600)}, {3.8, QPointF(1040, 620)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ZoomPath path = ZoomPlanner::plan(c.timeline, kFrame);
        EXPECT_EQ(path.rectAt(0), kWhole);
        for (const Expected& e : c.expected) {
            SCOPED_TRACE(e.time);
            const QRectF shown = path.rectAt(e.time);
            EXPECT_TRUE(kWhole.contains(shown)) << shown.x() << "," << shown.y();
            if (!e.inside) {
                EXPECT_EQ(shown, kWhole);
                continue;
            }
            EXPECT_GE(scaleOf(shown), e.minimumScale - 1e-9);
            EXPECT_LE(scaleOf(shown), ZoomPlanner::kMaximumScale + 1e-9);
            EXPECT_TRUE(shown.adjusted(-0.5, -0.5, 0.5, 0.5).contains(*e.inside))
                << shown.x() << "," << shown.y() << " " << shown.width();
            // Centred on it, unless the frame's edge is in the way.
            const QPointF offCentre = shown.center() - *e.inside;
            const bool atEdge = shown.left() < 1 || shown.top() < 1 ||
                                shown.right() > kFrame.width() - 1 ||
                                shown.bottom() > kFrame.height() - 1;
            if (!atEdge && e.minimumScale == 2.0) {
                EXPECT_LT(std::hypot(offCentre.x(), offCentre.y()), 1.0);
            }
        }
        // Every move eases from where the last one left off, and none
        // overlaps the next.
        QRectF at = kWhole;
        double free = 0;
        for (const ZoomMove& move : path.moves) {
            EXPECT_EQ(move.from, at);
            EXPECT_GE(move.start, free - 1e-9);
            EXPECT_GT(move.end, move.start);
            EXPECT_LE(move.end - move.start, ZoomPlanner::kEaseSeconds + 1e-9);
            at = move.to;
            free = move.end;
        }
        EXPECT_EQ(at, kWhole) << "the zoom ends out";
    }
}

TEST(ZoomPlanner, EasesRatherThanJumps) {
    const ZoomPath path = ZoomPlanner::plan(pressesAt({{2.0, {960, 540}}}), kFrame);
    // Halfway through the ease in it is halfway, with no step between
    // frames larger than an even ease allows.
    const double start = 2.0 - ZoomPlanner::kEaseSeconds;
    EXPECT_NEAR(path.rectAt(start + ZoomPlanner::kEaseSeconds / 2).width(), (1920 + 960) / 2.0,
                1.0);
    double last = path.rectAt(start).width();
    for (double t = start; t <= 2.0; t += 1.0 / 30) {
        const double width = path.rectAt(t).width();
        EXPECT_LE(last - width, 960 * 1.5 / (ZoomPlanner::kEaseSeconds * 30) + 1);
        last = width;
    }
}

TEST(ZoomPlanner, FollowsWhereThePointerRestsWithoutClicks) {
    InputTimeline timeline;
    timeline.frame = kFrame;
    for (int i = 0; i < 10; ++i) {
        timeline.pointer.push_back({0.1 * i, QPointF(100 + 50 * i, 100)});
    }
    for (int i = 0; i < 20; ++i) {
        timeline.pointer.push_back({1.0 + 0.1 * i, QPointF(1200, 700)});
    }
    const ZoomPath path = ZoomPlanner::plan(timeline, kFrame);
    EXPECT_EQ(path.rectAt(0.5), kWhole) << "a moving pointer draws no zoom";
    const QRectF shown = path.rectAt(1.6);
    EXPECT_TRUE(shown.contains(QPointF(1200, 700)));
    EXPECT_NEAR(scaleOf(shown), 2.0, 1e-9);
}

TEST(ZoomPlanner, NothingToFollowKeepsTheWholeFrame) {
    InputTimeline keysOnly;
    keysOnly.clicksAndKeys = true;
    keysOnly.keys.push_back({1.0, "T", false, false, true});
    EXPECT_TRUE(ZoomPlanner::plan(keysOnly, kFrame).moves.empty());
    EXPECT_TRUE(ZoomPlanner::plan(pressesAt({{1.0, {5, 5}}}), QSize()).moves.empty());
}

} // namespace
} // namespace quillet
