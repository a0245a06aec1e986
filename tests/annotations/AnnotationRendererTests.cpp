/*
 * Paints annotation timelines into images and checks single pixels, summed coverage and image
 * sizes. The helpers build a one-mark timeline, render it at a chosen time and read colours back
 * with the alpha multiplication undone. Marks stay visible for their time span, while laser and
 * hand pointers come from timestamped samples and depend on how old these are. Positions are
 * fractions of the area, so the tests convert from pixels first. The later tests draw into a
 * caller's painter to check clipping, restored state and transforms.
 */
#include "annotations/Annotations.h"

#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

using namespace quillet;

namespace {

// At 1000 x 1000: line width 4, arrowhead 25, laser dot radius 6, hand scale
// 1000 / 700. Points at n + 0.5 pixels land on pixel centres.
constexpr int side = 1000;
const QSizeF canvas(side, side);

// Turns a pixel position on the 1000 pixel canvas into a fraction of its side: 500.5 becomes
// 0.5005.
double norm(double pixels) {
    return pixels / side;
}

// Needs at least one sample, since front() on an empty vector is undefined. Leaving ended out
// makes a mark that stays shown.
AnnotationMark mark(PresentationTool tool, std::vector<MarkPoint> points,
                    std::vector<double> samples, std::optional<double> ended = std::nullopt) {
    AnnotationMark m;
    m.id = QUuid::createUuid();
    m.tool = tool;
    m.points = std::move(points);
    m.samples = std::move(samples);
    m.began = m.samples.front();
    m.ended = ended;
    return m;
}

AnnotationTimeline withMark(AnnotationMark m) {
    AnnotationTimeline timeline;
    timeline.marks.push_back(std::move(m));
    return timeline;
}

// A refused image is recorded as a failure and replaced by a null one, so the calling test carries
// on instead of reading an empty optional.
QImage render(const AnnotationTimeline& timeline, double time, QSizeF size = canvas) {
    std::optional<QImage> image = AnnotationRenderer::image(timeline, time, size);
    EXPECT_TRUE(image.has_value());
    return image.value_or(QImage());
}

// Flooring picks the pixel that holds the point, so 500.5 reads pixel 500. Unpremultiplying gives
// the plain colour back even where the paint is partly transparent.
QRgb at(const QImage& image, double x, double y) {
    return qUnpremultiply(image.pixel(int(std::floor(x)), int(std::floor(y))));
}

// Only alpha is looked at. The cast needs a format with 32 bits per pixel, and a null image has no
// rows and so counts as blank; render() reports that case on its own.
bool isBlank(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) != 0) {
                return false;
            }
        }
    }
    return true;
}

// Sum of coverage in a column, in pixels: the width of a horizontal stroke.
double columnCoverage(const QImage& image, int x) {
    // Partly covered edge pixels add their share: a 4 pixel line centred on a pixel centre gives
    // 0.5 + 3 + 0.5 = 4.
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        sum += qAlpha(image.pixel(x, y)) / 255.0;
    }
    return sum;
}

// The painted area in square pixels, with half-covered pixels counting as half. This is only a
// true area when the paint itself is opaque, since fading lowers alpha too.
double imageCoverage(const QImage& image) {
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            sum += qAlpha(image.pixel(x, y)) / 255.0;
        }
    }
    return sum;
}

// The small tolerances absorb rounding from 8-bit premultiplied storage and blending.
void expectColour(QRgb pixel, int r, int g, int b, int a, const std::string& where) {
    EXPECT_NEAR(qRed(pixel), r, 1) << where;
    EXPECT_NEAR(qGreen(pixel), g, 1) << where;
    EXPECT_NEAR(qBlue(pixel), b, 1) << where;
    EXPECT_NEAR(qAlpha(pixel), a, 2) << where;
}

void expectMark(const QImage& image, double x, double y, const std::string& where) {
    expectColour(at(image, x, y), 255, 64, 51, 255, where);
}

// No tolerance here: even a faint antialiased edge at this pixel fails the test, so probes must
// stay clear of stroke borders.
void expectClear(const QImage& image, double x, double y, const std::string& where) {
    EXPECT_EQ(qAlpha(at(image, x, y)), 0) << where;
}

} // namespace

TEST(AnnotationRenderer, ConstantsFollowTheSmallerSide) {
    struct Case {
        QSizeF size;
        double lineWidth, arrowhead, dotRadius, handScale;
    };
    // At a smaller side of 1080 the sizes scale, for example 1080 * 0.004 = 4.32 and 1080 * 0.025
    // = 27. At 200 the same factors would give 0.8 and 5, so the lower limits 2, 10, 3 and 0.7
    // apply instead.
    const Case cases[] = {
        {{1920, 1080}, 4.32, 27, 6.48, 1080.0 / 700},
        {{1080, 1920}, 4.32, 27, 6.48, 1080.0 / 700},
        {{300, 200}, 2, 10, 3, 0.7},
        {{1000, 1000}, 4, 25, 6, 1000.0 / 700},
    };
    for (const Case& c : cases) {
        const AnnotationMetrics m = AnnotationMetrics::forSize(c.size);
        EXPECT_DOUBLE_EQ(m.lineWidth, c.lineWidth) << c.size.width();
        EXPECT_DOUBLE_EQ(m.arrowheadLength, c.arrowhead) << c.size.width();
        EXPECT_DOUBLE_EQ(m.laserDotRadius, c.dotRadius) << c.size.width();
        EXPECT_DOUBLE_EQ(m.handScale, c.handScale) << c.size.width();
    }
    EXPECT_NEAR(AnnotationMetrics::forSize({1920, 1080}).handScale, 1.543, 0.001);

    // The drawn stroke and dot really have those sizes.
    for (const Case& c : {cases[0], cases[2]}) {
        // The middle column is far from both round ends, so its coverage is the line width alone.
        const AnnotationTimeline line =
            withMark(mark(PresentationTool::pen, {{0.1, 0.5}, {0.9, 0.5}}, {0, 1}));
        EXPECT_NEAR(columnCoverage(render(line, 1, c.size), int(c.size.width() / 2)), c.lineWidth,
                    0.05)
            << c.size.width();
        // The sample time equals the render time, so the dot has age zero and full opacity. A
        // faded dot would make the summed alpha, and the radius worked out from it, too small.
        AnnotationTimeline laser;
        laser.pointers.push_back({1, MarkPoint{0.5, 0.5}, PresentationTool::laser});
        // The radius of a disc with the painted area (flattening loses ~1%).
        EXPECT_NEAR(std::sqrt(imageCoverage(render(laser, 1, c.size)) / std::numbers::pi),
                    c.dotRadius, 0.08)
            << c.size.width();
    }
}

TEST(AnnotationRenderer, PenStrokeGrowsFromATopLeftDot) {
    const double x0 = 100.5, x1 = 900.5, y = 100.5;
    const AnnotationTimeline timeline =
        withMark(mark(PresentationTool::pen, {{norm(x0), norm(y)}, {norm(x1), norm(y)}}, {1, 2}));

    // At its press time the stroke is a round dot, near the top of the image.
    const QImage dot = render(timeline, 1);
    expectMark(dot, x0, y, "dot centre");
    // The dot has radius 2, so 3 pixels from its centre is already outside.
    expectClear(dot, x0 + 3, y, "right of the dot");
    expectClear(dot, x0 - 3, y, "left of the dot");
    expectClear(dot, x0, y + 3, "below the dot");
    // The dot belongs at y = 100.5; paint at 899.5 would mean the image is upside down.
    expectClear(dot, x0, side - y, "mirrored dot");
    // A disc of radius 2 (half the line width), stretched by the 0.1 nudge.
    EXPECT_NEAR(std::sqrt((imageCoverage(dot) - 0.4) / std::numbers::pi), 2, 0.1);

    // Time 1.5 is halfway between the samples, so the stroke ends at (100.5 + 900.5) / 2 = 500.5
    // and its cap reaches 502.5. The probes at 495.5 and 505.5 sit on either side of that end.
    const QImage half = render(timeline, 1.5);
    expectMark(half, 300.5, y, "drawn half");
    expectMark(half, 495.5, y, "just before the reveal");
    expectClear(half, 505.5, y, "just past the reveal");
    expectClear(half, 700.5, y, "not yet drawn half");

    const QImage whole = render(timeline, 2);
    expectMark(whole, 850.5, y, "end of the stroke");
    // The round cap adds half the line width, ending the stroke at 902.5, so 903.5 must be clear.
    expectClear(whole, x1 + 3, y, "past the round cap");
}

// Both head strokes run back from the tip, each turned 0.5 radians away from the direction of the
// last segment. The expected spots are worked out from theta, so the same checks serve every
// direction.
TEST(AnnotationRenderer, ArrowheadPointsAlongTheLastSegment) {
    const QPointF tip(500.5, 500.5);
    const MarkPoint tipPoint{norm(tip.x()), norm(tip.y())};
    struct Case {
        const char* name;
        std::vector<MarkPoint> points;
        double theta;
    };
    // Angles follow image coordinates, where y grows downward: pointing down is therefore +pi / 2.
    // From (0.8, 0.8) to the tip both differences are negative and equal, which gives -3 * pi / 4.
    const Case cases[] = {
        {"pointing right", {{0.2, tipPoint.y}, tipPoint}, 0},
        {"coincident points point right", {tipPoint}, 0},
        {"pointing down", {{tipPoint.x, 0.1}, tipPoint}, std::numbers::pi / 2},
        {"pointing up-left", {{0.8, 0.8}, tipPoint}, -3 * std::numbers::pi / 4},
    };
    for (const Case& c : cases) {
        // One sample per point at times 0, 1 and so on; rendering at the last one reveals the
        // complete arrow.
        std::vector<double> samples(c.points.size());
        for (size_t i = 0; i < samples.size(); ++i) {
            samples[i] = double(i);
        }
        const QImage image =
            render(withMark(mark(PresentationTool::arrow, c.points, samples)), samples.back());
        for (double turn : {-0.5, 0.5}) {
            // Halfway along each head stroke, and the same spot mirrored
            // ahead of the tip.
            const QPointF half = 12.5 * QPointF(std::cos(c.theta + turn), std::sin(c.theta + turn));
            expectMark(image, (tip - half).x(), (tip - half).y(), c.name);
            expectClear(image, (tip + half).x(), (tip + half).y(), c.name);
            // The stroke is 25 long plus a round cap of 2.
            const QPointF unit = half / 12.5;
            // 24 pixels from the tip is still on the 25 pixel head stroke, while 28.5 is past the
            // cap that ends at 27.
            expectMark(image, (tip - 24 * unit).x(), (tip - 24 * unit).y(), c.name);
            expectClear(image, (tip - 28.5 * unit).x(), (tip - 28.5 * unit).y(), c.name);
        }
        // Behind the tip lies the shaft, except when there is none.
        const QPointF behind = 30 * QPointF(std::cos(c.theta), std::sin(c.theta));
        // At 30 pixels the probe is beyond the reach of the head strokes, so only a shaft can
        // paint it. A single point has a head but no shaft.
        if (c.points.size() == 1) {
            expectClear(image, (tip - behind).x(), (tip - behind).y(), c.name);
        } else {
            expectMark(image, (tip - behind).x(), (tip - behind).y(), c.name);
        }
    }
}

TEST(AnnotationRenderer, RectangleAndCircleSpanFirstAndLastPoint) {
    // Dragged from bottom right to top left, through a middle point.
    const std::vector<MarkPoint> points = {
        {norm(600.5), norm(400.5)}, {norm(900.5), norm(900.5)}, {norm(200.5), norm(200.5)}};
    // The first and last points span a box from 200.5 to 600.5 across and from 200.5 to 400.5
    // down. The drag runs backwards, so the corners have to be put in order or handled with
    // negative sizes.
    const QImage rectangle =
        render(withMark(mark(PresentationTool::rectangle, points, {0, 1, 2})), 2);
    expectMark(rectangle, 400.5, 200.5, "rectangle top");
    expectMark(rectangle, 600.5, 300.5, "rectangle right");
    expectMark(rectangle, 200.5, 200.5, "rectangle corner");
    // The shape is an outline only, so its centre stays transparent.
    expectClear(rectangle, 400.5, 300.5, "rectangle inside");
    // This is the midpoint between the first and the middle point; it would be painted if the
    // shape followed the dragged path.
    expectClear(rectangle, 750.5, 650.5, "middle point not used");

    // The ellipse fills the same box, with its centre at (400.5, 300.5) and radii of 200 and 100.
    // It touches the middle of each side but leaves the corners clear.
    const QImage circle = render(withMark(mark(PresentationTool::circle, points, {0, 1, 2})), 2);
    expectMark(circle, 400.5, 200.5, "ellipse top");
    expectMark(circle, 200.5, 300.5, "ellipse left");
    expectMark(circle, 400.5, 400.5, "ellipse bottom");
    expectClear(circle, 200.5, 200.5, "ellipse corner");
    expectClear(circle, 400.5, 300.5, "ellipse inside");
}

TEST(AnnotationRenderer, MarkShownFromBeganUntilEnded) {
    const MarkPoint p{norm(500.5), norm(500.5)};
    struct Case {
        std::optional<double> ended;
        double t;
        bool shown;
    };
    // All marks begin at 1. The start counts as shown and the end does not, so an end of 2 hides
    // the mark at exactly 2. A NaN time shows nothing even for a mark without an end.
    const Case cases[] = {
        {2, 0.99, false}, {2, 1, true},    {2, 1.99, true},           {2, 2, false},
        {2, 3, false},    {{}, 1e6, true}, {{}, std::nan(""), false},
    };
    for (const Case& c : cases) {
        const QImage image = render(withMark(mark(PresentationTool::pen, {p}, {1}, c.ended)), c.t);
        // The centre pixel must be fully opaque when shown, and the blank check below makes sure a
        // hidden mark leaves no faint trace elsewhere.
        EXPECT_EQ(qAlpha(at(image, 500.5, 500.5)) == 255, c.shown) << c.t;
        EXPECT_EQ(!isBlank(image), c.shown) << c.t;
    }
    // Marks that are not drawings paint nothing even while shown.
    for (PresentationTool tool :
         {PresentationTool::interact, PresentationTool::laser, PresentationTool::hand}) {
        // Laser and hand are painted from the timeline's pointer samples, not from its marks.
        EXPECT_TRUE(isBlank(render(withMark(mark(tool, {p, p}, {0, 1})), 1)));
    }
}

TEST(AnnotationRenderer, LaserTrailKeepsTheTwelveNewestDotsFadingByAge) {
    const double t = 10;
    const double y = 500.5;
    // Dots are 45 pixels apart and have a radius of 6, so no dot overlaps its neighbour and each
    // probe reads a single opacity.
    const auto x = [](int k) { return 40.5 + 45 * k; };
    AnnotationTimeline timeline;
    // 20 samples within the trail window, oldest first; k is the age step.
    for (int k = 19; k >= 0; --k) {
        // The oldest sample is 0.015 * 19 = 0.285 s old, inside the 0.35 s window, so only the
        // limit of twelve can remove it. Samples are added in rising time order, with k = 0 at the
        // render time itself.
        timeline.pointers.push_back(
            {t - 0.015 * k, MarkPoint{norm(x(k)), norm(y)}, PresentationTool::laser});
    }
    const QImage image = render(timeline, t);
    for (int k = 0; k < 20; ++k) {
        const double age = 0.015 * k;
        // Opacity falls in a straight line to zero at 0.35 s. Dot 11 is 0.165 s old and gets 255 *
        // (1 - 0.165 / 0.35), which rounds to 135; dot 12 is the first one dropped.
        const int alpha = k < 12 ? int(std::lround(255 * (1 - age / 0.35))) : 0;
        const QRgb pixel = at(image, x(k), y);
        EXPECT_NEAR(qAlpha(pixel), alpha, 2) << "dot " << k;
        if (k < 12) {
            expectColour(pixel, 255, 46, 36, alpha, "dot " + std::to_string(k));
        }
    }

    // Older than the window: gone; just inside it: still faintly there.
    AnnotationTimeline window;
    // Ages of 0.36 and 0.30 s lie on either side of the window's end; the second keeps about 36 of
    // 255 alpha.
    window.pointers.push_back({t - 0.36, MarkPoint{norm(100.5), norm(y)}, PresentationTool::laser});
    window.pointers.push_back({t - 0.30, MarkPoint{norm(200.5), norm(y)}, PresentationTool::laser});
    // The hand sample and the one without a point add no dot, but they do not cut the trail
    // either: the older laser sample before them is still drawn.
    window.pointers.push_back({t - 0.25, MarkPoint{norm(250.5), norm(y)}, PresentationTool::hand});
    window.pointers.push_back({t - 0.20, std::nullopt, PresentationTool::laser});
    // A fresh laser sample with a point has to come last, because the newest sample decides
    // whether the trail is drawn at all.
    window.pointers.push_back({t, MarkPoint{norm(300.5), norm(y)}, PresentationTool::laser});
    const QImage faded = render(window, t);
    expectClear(faded, 100.5, y, "outside the window");
    EXPECT_NEAR(qAlpha(at(faded, 200.5, y)), 255 * (1 - 0.30 / 0.35), 2);
    expectClear(faded, 250.5, y, "hand sample in the trail");
    EXPECT_EQ(qAlpha(at(faded, 300.5, y)), 255);
}

// The newest sample at or before the render time decides everything: it must be recent, hold a
// point and belong to the laser or the hand. If it fails any of these, older samples that would
// pass are not used in its place.
TEST(AnnotationRenderer, PointerOnlyForAFreshLatestSampleWithAPoint) {
    const double t = 5;
    const MarkPoint p{0.5, 0.5};
    using T = PresentationTool;
    struct Case {
        const char* name;
        std::vector<PointerSample> samples;
        bool drawn;
    };
    // The age limit lies between 0.17 and 0.2 s, shorter than the 0.35 s trail. Two laser samples
    // of 0.3 and 0.2 s therefore draw nothing, although both would still fit in a trail. Samples
    // after the render time are skipped, so one at t + 0.01 neither shows a pointer nor hides the
    // earlier one.
    const Case cases[] = {
        {"no samples", {}, false},
        {"laser 0.17 s old", {{t - 0.17, p, T::laser}}, true},
        {"laser 0.2 s old", {{t - 0.3, p, T::laser}, {t - 0.2, p, T::laser}}, false},
        {"hand 0.2 s old", {{t - 0.2, p, T::hand}}, false},
        {"tool change after laser",
         {{t - 0.1, p, T::laser}, {t - 0.05, p, T::laser}, {t - 0.02, std::nullopt, T::pen}},
         false},
        {"laser outside the area",
         {{t - 0.1, p, T::laser}, {t - 0.01, std::nullopt, T::laser}},
         false},
        {"interact with a point", {{t - 0.01, p, T::interact}}, false},
        {"pen with a point", {{t - 0.01, p, T::pen}}, false},
        {"later samples are not seen yet",
         {{t - 0.05, p, T::laser}, {t + 0.01, std::nullopt, T::pen}},
         true},
        {"only future samples", {{t + 0.01, p, T::laser}}, false},
    };
    for (const Case& c : cases) {
        AnnotationTimeline timeline;
        timeline.pointers = c.samples;
        EXPECT_EQ(!isBlank(render(timeline, t)), c.drawn) << c.name;
    }
}

TEST(AnnotationRenderer, HandGlyphSitsBelowThePointer) {
    const QPointF origin(500.5, 500.5);
    AnnotationTimeline timeline;
    timeline.pointers.push_back(
        {1, MarkPoint{norm(origin.x()), norm(origin.y())}, PresentationTool::hand});
    // Rendering 0.05 s after the sample keeps it fresh enough to be drawn.
    const QImage image = render(timeline, 1.05);
    const double k = 1000.0 / 700;
    // Glyph units are scaled by the hand scale and measured from the pointer position: the palm at
    // (12, 33) lands at about (517.6, 547.6).
    const auto glyph = [&](double gx, double gy) { return origin + k * QPointF(gx, gy); };
    struct Case {
        const char* name;
        QPointF glyphPoint;
        int grey; // -1: nothing
    };
    // The fill is white and the outline nearly black, both opaque. The -1 probes lie just outside
    // the hand, so a shifted, flipped or wrongly scaled glyph fails at least one of them.
    const Case cases[] = {
        {"raised finger", {4, 10}, 255},
        {"palm", {12, 33}, 255},
        {"thumb", {-9, 24}, 255},
        {"left edge of the finger", {0, 12}, 20},
        {"bottom edge", {10, 43}, 20},
        {"left of the finger", {-5, 5}, -1},
        {"right of the finger", {20, 5}, -1},
        {"above the pointer", {4, -10}, -1},
        {"below the hand", {10, 48}, -1},
    };
    for (const Case& c : cases) {
        const QPointF p = glyph(c.glyphPoint.x(), c.glyphPoint.y());
        if (c.grey < 0) {
            expectClear(image, p.x(), p.y(), c.name);
        } else {
            expectColour(at(image, p.x(), p.y()), c.grey, c.grey, c.grey, 255, c.name);
        }
    }
}

// Fractions of a pixel are cut off, not rounded, so 100.9 by 50.2 becomes 100 by 50. A side that
// is cut down to 0, is negative, or is not a finite number gives no image.
TEST(AnnotationRenderer, ImageSizeIsTruncatedOrRefused) {
    struct Case {
        QSizeF size;
        int width, height; // 0: no image
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {{0.5, 100}, 0, 0},         {{100, 0.5}, 0, 0},         {{0, 0}, 0, 0},    {{-5, 10}, 0, 0},
        {{std::nan(""), 10}, 0, 0}, {{inf, 10}, 0, 0},          {{10, inf}, 0, 0}, {{1, 1}, 1, 1},
        {{100.9, 50.2}, 100, 50},   {{1920, 1080}, 1920, 1080},
    };
    AnnotationTimeline empty;
    for (const Case& c : cases) {
        const std::optional<QImage> image = AnnotationRenderer::image(empty, 0, c.size);
        // Stops at the first mismatch. The check below then reads the image only where one was
        // expected.
        ASSERT_EQ(image.has_value(), c.width > 0) << c.size.width() << "x" << c.size.height();
        if (image) {
            EXPECT_EQ(image->size(), QSize(c.width, c.height));
            EXPECT_EQ(image->format(), QImage::Format_ARGB32_Premultiplied);
            // An empty timeline still gives an image, and its pixels must start out transparent
            // rather than uninitialised.
            EXPECT_TRUE(isBlank(*image));
        }
    }
}

TEST(AnnotationRenderer, DrawsIntoAnyPainterWithinTheSizeAndRestoresIt) {
    // A stroke running far past the right edge of a 100 x 100 area drawn at
    // (50, 50) of a larger image.
    const AnnotationTimeline timeline =
        withMark(mark(PresentationTool::pen, {{0.1, 0.505}, {3, 0.505}}, {0, 1}));
    QImage image(300, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.translate(50, 50);
    // Pen, brush, clip and translation all differ from a new painter's, so a setting that draw()
    // changes and leaves behind shows up in the checks after it.
    const QPen pen(Qt::blue, 7);
    painter.setPen(pen);
    painter.setBrush(Qt::green);
    // The clip is given in translated coordinates, so starting at (-50, -50) it covers the full
    // 300 x 200 image. Anything cut off at the area's edge is therefore cut by draw() and not by
    // the caller's clip.
    painter.setClipRect(QRect(-50, -50, 300, 200));
    AnnotationRenderer::draw(timeline, 1, QSizeF(100, 100), painter);
    EXPECT_EQ(painter.pen(), pen);
    EXPECT_EQ(painter.brush(), QBrush(Qt::green));
    EXPECT_EQ(painter.transform(), QTransform::fromTranslate(50, 50));
    EXPECT_EQ(painter.clipBoundingRect(), QRectF(-50, -50, 300, 200));
    // Antialiasing was never turned on here, so finding it on would mean draw() left its own hint
    // behind.
    EXPECT_FALSE(painter.testRenderHint(QPainter::Antialiasing));
    painter.end();

    // Area point (50.5, 50.5) lies on the stroke and moves by 50 in each direction to (100.5,
    // 100.5) in the image.
    expectMark(image, 50 + 50.5, 50 + 50.5, "inside the area");
    expectClear(image, 50 + 50.5, 50 + 60.5, "below the stroke");
    // Area x = 100.5 is just beyond the 100 pixel width, although the stroke's own points run on
    // to x = 300.
    expectClear(image, 50 + 100.5, 50 + 50.5, "right of the area");
    expectClear(image, 250.5, 100.5, "far right of the area");

    // An unusable size draws nothing.
    QImage untouched(100, 100, QImage::Format_ARGB32_Premultiplied);
    untouched.fill(Qt::transparent);
    QPainter other(&untouched);
    // Sizes that cannot be drawn must leave the painter's target as it was, whether they are
    // negative or NaN.
    AnnotationRenderer::draw(timeline, 1, QSizeF(-100, 100), other);
    AnnotationRenderer::draw(timeline, 1, QSizeF(std::nan(""), 100), other);
    other.end();
    EXPECT_TRUE(isBlank(untouched));
}

// Painting a stroke over itself must not darken its antialiased edges. With ordinary blending a
// pixel covered by half would reach 0.5 + 0.5 * 0.5 = 0.75 after the second copy, and the images
// would differ.
TEST(AnnotationRenderer, OverlappingMarksReadAsOne) {
    const AnnotationMark stroke =
        mark(PresentationTool::pen, {{0.1, 0.3}, {0.5, 0.6}, {0.9, 0.35}}, {0, 1, 2});
    AnnotationTimeline twice = withMark(stroke);
    twice.marks.push_back(stroke);
    // A new id keeps the copy a separate mark, so the result cannot come from treating the two as
    // one entry.
    twice.marks.back().id = QUuid::createUuid();
    EXPECT_EQ(render(twice, 2), render(withMark(stroke), 2));
}

TEST(AnnotationRenderer, DrawFollowsThePainterTransform) {
    // A 100 x 100 area (line width 2) with a horizontal stroke through its
    // middle and a laser dot, on a 400 x 400 image.
    AnnotationTimeline timeline =
        withMark(mark(PresentationTool::pen, {{0.2, 0.5}, {0.8, 0.5}}, {0, 1}));
    timeline.pointers.push_back({1, MarkPoint{0.5, 0.2}, PresentationTool::laser});
    const QSizeF area(100, 100);
    struct Case {
        const char* name;
        QTransform transform;
    };
    // Each transform maps the area into the 400 x 400 image. In the turned cases the last step
    // applies first: the area's centre moves to the origin, is rotated there and then lands at
    // (200, 200).
    const Case cases[] = {
        {"moved", QTransform::fromTranslate(150, 150)},
        {"doubled (high density screen)", QTransform(2, 0, 0, 2, 100, 100)},
        {"stretched", QTransform(3, 0, 0, 1.5, 50, 100)},
        {"turned a quarter", QTransform().translate(200, 200).rotate(90).translate(-50, -50)},
        {"turned 30 degrees", QTransform().translate(200, 200).rotate(30).translate(-50, -50)},
    };
    for (const Case& c : cases) {
        QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // Setting the transform before draw() means the drawing has to combine with it rather than
        // replace it.
        painter.setTransform(c.transform);
        AnnotationRenderer::draw(timeline, 1, area, painter);
        painter.end();
        // Maps a position in the area through the case's transform and reads the image pixel
        // there, so one set of probes serves all the cases.
        const auto pixel = [&](double x, double y) {
            const QPointF p = c.transform.map(QPointF(x, y));
            return at(image, p.x(), p.y());
        };
        for (double x : {25.0, 50.0, 75.0}) {
            expectMark(image, c.transform.map(QPointF(x, 50)).x(),
                       c.transform.map(QPointF(x, 50)).y(), std::string(c.name) + " on the line");
            // The line is 2 wide around y = 50, so 6 units away on either side must be clear.
            // These probes also catch a width or position that ignores the stretch or the
            // rotation.
            EXPECT_EQ(qAlpha(pixel(x, 56)), 0) << c.name << " below the line";
            EXPECT_EQ(qAlpha(pixel(x, 44)), 0) << c.name << " above the line";
        }
        // The stroke starts at x = 20 and its cap reaches 19, so 10 lies before it.
        EXPECT_EQ(qAlpha(pixel(10, 50)), 0) << c.name << " before the stroke";
        EXPECT_GT(qAlpha(pixel(50, 20)), 200) << c.name << " laser dot";
    }

    // An identity painter gets exactly what image() makes.
    timeline.marks.push_back(mark(PresentationTool::circle, {{0.1, 0.1}, {0.6, 0.4}}, {0, 1}));
    timeline.marks.push_back(mark(PresentationTool::arrow, {{0.9, 0.9}, {0.3, 0.7}}, {0, 1}));
    // Same size and format as image() makes, and transparent at the start, so the two can be
    // compared pixel by pixel.
    QImage drawn(100, 100, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    AnnotationRenderer::draw(timeline, 1, area, painter);
    painter.end();
    EXPECT_EQ(drawn, render(timeline, 1, area));
}

TEST(AnnotationRenderer, MarksFarOutsideTheAreaAreHarmless) {
    // Points far off the area, as a damaged document could hold: only the
    // part of the stroke inside is drawn, exactly where it lies.
    const AnnotationTimeline timeline =
        withMark(mark(PresentationTool::pen, {{-1e12, norm(500.5)}, {1e12, norm(500.5)}}, {0, 1}));
    const QImage image = render(timeline, 1);
    // The visible part has to keep its exact height even though both ends lie 1e15 pixels away;
    // coordinates of that size lose precision if they reach the rasteriser unchanged.
    expectMark(image, 10.5, 500.5, "left");
    expectMark(image, 990.5, 500.5, "right");
    expectClear(image, 500.5, 504.5, "below");
    // The stroke keeps its full width of 4 and covers y from 498.5 to 502.5, which also leaves
    // 504.5 clear.
    EXPECT_NEAR(columnCoverage(image, 300), 4, 0.05);
    // This outline passes nowhere near the area and the shape has no fill, so the image stays
    // blank. Squaring numbers near 1e300 overflows to infinity, which is why such a box needs its
    // own check.
    const AnnotationTimeline huge =
        withMark(mark(PresentationTool::circle, {{-1e300, -1e300}, {1e300, 1e300}}, {0, 1}));
    EXPECT_TRUE(isBlank(render(huge, 1)));
}
