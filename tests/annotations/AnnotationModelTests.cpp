/*
 * Checks the annotation model without drawing: tool names and which tools draw, the clock that
 * turns host time into media time, and which marks and points are visible at a given time. Marks
 * are built by a helper and then queried with isShownAt and pointsAt, mostly through tables of
 * cases whose label or input is printed on failure. Not-a-number times and lists of unequal length
 * are covered next to the ordinary cases.
 */
#include "annotations/Annotations.h"

#include <QSet>
#include <cmath>
#include <gtest/gtest.h>
#include <ostream>

namespace quillet {
// GoogleTest finds this by argument-dependent lookup, so it has to live in the namespace of
// MarkPoint.
void PrintTo(const MarkPoint& p, std::ostream* os) {
    *os << "(" << p.x << ", " << p.y << ")";
}
} // namespace quillet

using namespace quillet;

namespace {

// Linear blend: f of 0 gives a and 1 gives b, so 0.5 between (0.1, 0.2) and (0.5, 0.6) is about
// (0.3, 0.4).
MarkPoint lerp(MarkPoint a, MarkPoint b, double f) {
    return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f};
}

// The two lists may differ in length, which the reveal cases below rely on. With no samples the
// mark begins at 0.
AnnotationMark mark(std::vector<MarkPoint> points, std::vector<double> samples) {
    AnnotationMark m;
    m.id = QUuid::createUuid();
    m.points = std::move(points);
    m.samples = std::move(samples);
    m.began = m.samples.empty() ? 0 : m.samples.front();
    return m;
}

} // namespace

TEST(PresentationTool, NamesOrderAndDrawing) {
    using T = PresentationTool;
    const std::vector<std::pair<std::string_view, bool>> expected = {
        {"interact", false}, {"laser", false}, {"pen", true},   {"arrow", true},
        {"rectangle", true}, {"circle", true}, {"hand", false},
    };
    ASSERT_EQ(allPresentationTools.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const T tool = allPresentationTools[i];
        EXPECT_EQ(toolName(tool), expected[i].first);
        EXPECT_EQ(draws(tool), expected[i].second) << expected[i].first;
        // fromLatin1 reads up to a terminating null, which a string_view does not promise; it
        // holds here because the names are string literals.
        EXPECT_EQ(toolFromName(QString::fromLatin1(expected[i].first.data())), tool);
    }
    for (const char* bad : {"", "Pen", "PEN", "pen ", "lasers", "eraser"}) {
        EXPECT_FALSE(toolFromName(QString::fromLatin1(bad))) << bad;
    }
    // A set drops duplicates, so a size of 7 shows that the listed tools are all different.
    const QSet<T> set(allPresentationTools.begin(), allPresentationTools.end());
    EXPECT_EQ(set.size(), 7);
}

TEST(AnnotationClock, MapsHostToMediaClampedAtZero) {
    struct Case {
        AnnotationClock clock;
        double host;
        double media;
    };
    // The first clock number is a host time and the second the media time at that moment: {10, 2}
    // at host 9 gives 9 - 10 + 2 = 1, and at host 7 the result of -1 is raised to 0.
    const Case cases[] = {
        {{1000, 0}, 999, 0},     {{1000, 0}, 1000, 0}, {{1000, 0}, 1000.25, 0.25},
        {{1000, 0}, 4600, 3600}, {{10, 2}, 9, 1},      {{10, 2}, 7, 0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(c.clock.mediaTime(c.host), c.media) << c.host;
    }
}

TEST(AnnotationMark, ShownFromBeganUntilEnded) {
    AnnotationMark m = mark({{0, 0}}, {1});
    EXPECT_FALSE(m.isShownAt(0.99));
    EXPECT_TRUE(m.isShownAt(1));
    EXPECT_TRUE(m.isShownAt(1e9));
    m.ended = 2;
    EXPECT_TRUE(m.isShownAt(1.99));
    EXPECT_FALSE(m.isShownAt(2));
    // Comparisons with NaN are false, so a check written as a negated comparison would wrongly
    // show the mark.
    EXPECT_FALSE(m.isShownAt(std::nan("")));
}

TEST(AnnotationMark, RevealsPointsAsTheyWereDrawn) {
    const MarkPoint a{0.1, 0.2}, b{0.5, 0.6}, c{0.9, 0.3};
    const double nan = std::nan("");
    struct Case {
        const char* name;
        AnnotationMark mark;
        double t;
        std::vector<MarkPoint> expected;
    };
    const AnnotationMark abc = mark({a, b, c}, {1, 2, 3});
    const AnnotationMark single = mark({a}, {2});
    // Two points share time 1, so both appear at once and no division by their zero time gap may
    // leak into the result.
    const AnnotationMark sameTime = mark({a, b, c}, {1, 1, 2});
    const Case cases[] = {
        {"before the first sample", abc, 0.5, {}},
        {"at the first sample", abc, 1.0, {a}},
        {"halfway to the second", abc, 1.5, {a, lerp(a, b, 0.5)}},
        {"at the second", abc, 2.0, {a, b}},
        {"quarter past the second", abc, 2.25, {a, b, lerp(b, c, 0.25)}},
        {"at the last", abc, 3.0, {a, b, c}},
        {"long after", abc, 1e6, {a, b, c}},
        {"not a number", abc, nan, {}},
        {"single before", single, 1.999, {}},
        {"single at", single, 2, {a}},
        {"single after", single, 50, {a}},
        {"equal times at", sameTime, 1.0, {a, b}},
        {"equal times between", sameTime, 1.5, {a, b, lerp(b, c, 0.5)}},
        {"equal times before", sameTime, 0.5, {}},
        {"more samples than points", mark({a, b}, {1, 2, 3}), 2.5, {a, b}},
        {"more points than samples", mark({a, b, c}, {1, 2}), 5, {a, b}},
        {"more points, between", mark({a, b, c}, {1, 2}), 1.5, {a, lerp(a, b, 0.5)}},
        {"no points", mark({}, {1, 2}), 5, {}},
        {"no samples", mark({a, b}, {}), 5, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.mark.pointsAt(c.t), c.expected) << c.name;
    }
}
