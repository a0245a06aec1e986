// The compositor on small frames: where the bubble goes and how the camera
// fills it, the drawings over it, the failures, and that reusing buffers and
// skipping repeats gives exactly the frames a fresh compositor makes.
#include "CameraTestSupport.h"
#include "annotations/AnnotationMetrics.h"
#include "annotations/AnnotationRenderer.h"
#include "camera/CameraBubble.h"
#include "camera/CameraCompositor.h"

#include <QPainter>
#include <QUuid>
#include <cmath>
#include <cstring>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <variant>

using namespace quillet;
using namespace quillet::test;

namespace {

constexpr int32_t kScreen = 1;
constexpr int32_t kCamera = 2;

using Answer = std::variant<ComposedFrame, Error>;

struct FakeRequest : VideoCompositionRequest {
    MediaTime time;
    std::shared_ptr<const VideoCompositionInstruction> instr;
    std::map<int32_t, std::shared_ptr<const PixelBuffer>> sources;
    std::shared_ptr<PixelBuffer> buffer;
    std::promise<Answer> answer;
    int answers = 0;

    MediaTime compositionTime() const override { return time; }
    std::shared_ptr<const VideoCompositionInstruction> instruction() const override {
        return instr;
    }
    std::shared_ptr<const PixelBuffer> sourceFrame(int32_t id) const override {
        auto it = sources.find(id);
        return it == sources.end() ? nullptr : it->second;
    }
    std::shared_ptr<PixelBuffer> newPixelBuffer() override { return buffer; }
    void finish(ComposedFrame frame) override {
        if (answers++ == 0) {
            answer.set_value(std::move(frame));
        }
    }
    void finish(const Error& error) override {
        if (answers++ == 0) {
            answer.set_value(error);
        }
    }
};

std::shared_ptr<PixelBuffer> filled(int w, int h, QRgb colour) {
    auto p = std::make_shared<PixelBuffer>(w, h);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(p->row(y));
        std::fill(row, row + w, uint32_t(colour));
    }
    return p;
}

QRgb pixel(const PixelBuffer& p, int x, int y) {
    return reinterpret_cast<const uint32_t*>(p.row(y))[x];
}

bool near(QRgb a, QRgb b, int tolerance = 2) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

std::string describe(QRgb c) {
    return std::to_string(qRed(c)) + "," + std::to_string(qGreen(c)) + "," +
           std::to_string(qBlue(c));
}

const QRgb kGrey = qRgb(90, 90, 90);
const QRgb kRed = qRgb(230, 30, 30);
const QRgb kGreen = qRgb(30, 200, 40);
const QRgb kBlue = qRgb(40, 50, 210);
const QRgb kYellow = qRgb(240, 220, 20);

MediaTimeRange range(double from, double to) {
    return {MediaTime::fromSeconds(from, 600), MediaTime::fromSeconds(to - from, 600)};
}

std::shared_ptr<CameraInstruction> instruction(std::vector<CameraPlacement> placements,
                                               std::vector<MediaTimeRange> ranges = {range(0, 10)},
                                               AnnotationTimeline drawings = {},
                                               bool camera = true) {
    return std::make_shared<CameraInstruction>(
        range(0, 10), kScreen, camera ? std::optional<int32_t>(kCamera) : std::nullopt,
        std::move(drawings), std::move(ranges), std::move(placements));
}

struct Compose {
    CameraCompositor compositor;

    Answer operator()(std::shared_ptr<const VideoCompositionInstruction> instr, double time,
                      std::shared_ptr<const PixelBuffer> screen,
                      std::shared_ptr<const PixelBuffer> camera,
                      std::shared_ptr<PixelBuffer> buffer = nullptr) {
        auto r = std::make_shared<FakeRequest>();
        r->time = MediaTime::fromSeconds(time, 600);
        r->instr = std::move(instr);
        if (screen) {
            r->sources[kScreen] = screen;
        }
        if (camera) {
            r->sources[kCamera] = camera;
        }
        r->buffer = buffer
                        ? buffer
                        : (screen ? std::make_shared<PixelBuffer>(screen->width(), screen->height())
                                  : std::make_shared<PixelBuffer>(8, 8));
        auto future = r->answer.get_future();
        compositor.startRequest(r);
        return future.get();
    }
};

const PixelBuffer& frameOf(const Answer& a) {
    static const PixelBuffer none(1, 1);
    if (!std::holds_alternative<ComposedFrame>(a)) {
        ADD_FAILURE() << "the compositor failed: "
                      << std::get<Error>(a).description().toStdString();
        return none;
    }
    return *std::get<ComposedFrame>(a).pixels;
}

TEST(CameraBubbleTest, PlacementLookup) {
    const QRectF a(0.1, 0.1, 0.2, 0.2);
    const QRectF b(0.5, 0.5, 0.3, 0.3);
    const QRectF c(0.2, 0.6, 0.1, 0.1);
    struct Case {
        const char* name;
        std::vector<CameraPlacement> placements;
        double time;
        QRectF expected;
    } cases[] = {
        {"a placement at exactly that time", {{1, a}, {2, b}}, 2, b},
        {"between two placements: the earlier, not interpolated", {{1, a}, {2, b}}, 1.99, a},
        {"equal times: the later in the list", {{1, a}, {1, b}, {3, c}}, 1.5, b},
        {"before the first placement", {{1, a}}, 0.5, CameraBubble::defaultRect()},
        {"no placements", {}, 4, CameraBubble::defaultRect()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CameraBubble::rectAt(c.placements, c.time), c.expected);
    }
    EXPECT_EQ(CameraBubble::defaultRect(), QRectF(0.73, 0.73, 0.24, 0.24));
}

TEST(CameraCompositorTest, TheBubbleShowsOnlyInsideACameraRange) {
    Compose compose;
    auto screen = filled(400, 300, kGrey);
    auto camera = filled(160, 120, kRed);
    // Placed from the top left: x 0.5, y 0.25 of 400 x 300.
    auto instr = instruction({{0, {0.5, 0.25, 0.25, 0.5}}}, {range(1, 2), range(3, 4)});
    struct Case {
        double time;
        bool bubble;
    } cases[] = {{0.5, false}, {1, true}, {1.9, true}, {2, false}, {2.5, false}, {3.2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        const PixelBuffer& out = frameOf(compose(instr, c.time, screen, camera));
        EXPECT_EQ(near(pixel(out, 250, 150), kRed), c.bubble) << describe(pixel(out, 250, 150));
        EXPECT_TRUE(near(pixel(out, 150, 150), kGrey));
        EXPECT_TRUE(near(pixel(out, 250, 60), kGrey));
    }
    // Without placements, the lower right corner.
    const PixelBuffer& out = frameOf(compose(instruction({}), 0, screen, camera));
    EXPECT_TRUE(near(pixel(out, int(0.85 * 400), int(0.85 * 300)), kRed));
    EXPECT_TRUE(near(pixel(out, int(0.70 * 400), int(0.85 * 300)), kGrey));
    // A movie without a camera track never shows one, whatever its ranges.
    const PixelBuffer& none =
        frameOf(compose(instruction({}, {range(0, 10)}, {}, false), 0, screen, camera));
    EXPECT_TRUE(near(pixel(none, int(0.85 * 400), int(0.85 * 300)), kGrey));
}

TEST(CameraCompositorTest, TheCameraFillsTheBubbleAndIsCroppedNotLetterboxed) {
    // 1280 x 720 into a 200 x 200 bubble: scaled by 200/720, so 280 camera
    // columns are cut away on each side. The camera shows red and blue there,
    // green in the middle, and a yellow band along its top.
    auto camera = filled(1280, 720, kGreen);
    for (int y = 0; y < 720; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(camera->row(y));
        for (int x = 0; x < 1280; ++x) {
            if (y < 36) {
                row[x] = kYellow;
            } else if (x < 270) {
                row[x] = kRed;
            } else if (x >= 1010) {
                row[x] = kBlue;
            }
        }
    }
    Compose compose;
    auto screen = filled(800, 800, kGrey);
    const PixelBuffer& out =
        frameOf(compose(instruction({{0, {0.25, 0.25, 0.25, 0.25}}}), 0, screen, camera));
    // Left and right edges of the bubble, half way down: green, no red or
    // blue and no black bars.
    for (int x : {200, 201, 300, 398, 399}) {
        EXPECT_TRUE(near(pixel(out, x, 300), kGreen, 6))
            << x << ": " << describe(pixel(out, x, 300));
    }
    // The camera's full height is shown: its top band along the bubble's top.
    EXPECT_TRUE(near(pixel(out, 300, 201), kYellow, 6)) << describe(pixel(out, 300, 201));
    EXPECT_TRUE(near(pixel(out, 300, 399), kGreen, 6));
    EXPECT_TRUE(near(pixel(out, 199, 300), kGrey));
    EXPECT_TRUE(near(pixel(out, 400, 300), kGrey));
}

TEST(CameraCompositorTest, TheCornersAreRoundedByAnEighthOfTheShorterSide) {
    Compose compose;
    auto screen = filled(800, 800, kGrey);
    auto camera = filled(64, 48, kRed);
    // 240 x 160 pixels at (200, 200): a corner radius of 20.
    const QRectF bubble(0.25, 0.25, 0.3, 0.2);
    EXPECT_DOUBLE_EQ(CameraBubble::cornerRadius(CameraBubble::pixelRect(bubble, {800, 800})), 20);
    const PixelBuffer& out = frameOf(compose(instruction({{0, bubble}}), 0, screen, camera));
    struct Case {
        int dx, dy; // from the bubble's top left
        bool camera;
    } cases[] = {{0, 0, false},    {4, 4, false},   {6, 6, true},     {0, 20, true},
                 {20, 0, true},    {0, 80, true},   {120, 0, true},   {235, 155, false},
                 {233, 153, true}, {239, 80, true}, {120, 159, true}, {-1, 80, false},
                 {240, 80, false}};
    for (const Case& c : cases) {
        const QRgb p = pixel(out, 200 + c.dx, 200 + c.dy);
        EXPECT_TRUE(near(p, c.camera ? kRed : kGrey)) << c.dx << "," << c.dy << ": " << describe(p);
    }
    // Along the curve, coverage blends the two.
    const QRgb edge = pixel(out, 205, 206);
    EXPECT_GT(qRed(edge), qRed(kGrey));
}

AnnotationMark rectangleMark(MarkPoint from, MarkPoint to, double began,
                             std::optional<double> ended = std::nullopt) {
    AnnotationMark m;
    m.id = QUuid::createUuid();
    m.tool = PresentationTool::rectangle;
    m.points = {from, to};
    m.samples = {began, began};
    m.began = began;
    m.ended = ended;
    return m;
}

AnnotationMark penMark(std::vector<MarkPoint> points, std::vector<double> samples) {
    AnnotationMark m;
    m.id = QUuid::createUuid();
    m.tool = PresentationTool::pen;
    m.points = std::move(points);
    m.samples = std::move(samples);
    m.began = m.samples.front();
    return m;
}

TEST(CameraCompositorTest, DrawingsLieAboveTheBubble) {
    Compose compose;
    auto screen = filled(400, 400, kGrey);
    auto camera = filled(64, 64, kBlue);
    AnnotationTimeline drawings;
    // A rectangle whose left side runs down the middle of the bubble.
    // On pixel centres: x 200.5.
    drawings.marks.push_back(rectangleMark({0.50125, 0.3}, {0.9, 0.9}, 0, 5));
    auto instr = instruction({{0, {0.3, 0.3, 0.4, 0.4}}}, {range(0, 10)}, drawings);
    const QRgb mark = qPremultiply(AnnotationMetrics::markColor().rgba());
    const PixelBuffer& out = frameOf(compose(instr, 1, screen, camera));
    EXPECT_TRUE(near(pixel(out, 200, 240), mark)) << describe(pixel(out, 200, 240));
    EXPECT_TRUE(near(pixel(out, 180, 240), kBlue));
    EXPECT_TRUE(near(pixel(out, 200, 340), mark));
    EXPECT_TRUE(near(pixel(out, 100, 100), kGrey));
    // Once the mark has ended, the bubble shows through again.
    const PixelBuffer& later = frameOf(compose(instr, 5, screen, camera));
    EXPECT_TRUE(near(pixel(later, 200, 240), kBlue)) << describe(pixel(later, 200, 240));
    EXPECT_TRUE(near(pixel(later, 200, 340), kGrey));
}

TEST(CameraCompositorTest, TheDrawingsAreTheRenderersImageLaidOverTheFrame) {
    // Strokes partly drawn, a laser trail and a hand, against the renderer's
    // own image of that moment composited over the screen.
    AnnotationTimeline drawings;
    drawings.marks.push_back(
        penMark({{0.1, 0.1}, {0.4, 0.2}, {0.6, 0.7}, {0.2, 0.8}}, {0.10, 0.20, 0.30, 0.40}));
    drawings.marks.push_back(rectangleMark({0.6, 0.1}, {0.9, 0.3}, 0.1, 2));
    AnnotationMark arrow = penMark({{0.7, 0.8}, {0.3, 0.5}}, {0.2, 0.3});
    arrow.tool = PresentationTool::arrow;
    drawings.marks.push_back(arrow);
    for (int i = 0; i < 20; ++i) {
        drawings.pointers.push_back(
            {0.2 + i * 0.02, MarkPoint{0.3 + i * 0.01, 0.6}, PresentationTool::laser});
    }
    drawings.pointers.push_back({0.7, MarkPoint{0.8, 0.5}, PresentationTool::hand});
    auto screen = filled(480, 360, kGrey);
    auto instr = instruction({}, {}, drawings, false);
    for (double t : {0.25, 0.35, 0.55, 0.75}) {
        SCOPED_TRACE(t);
        Compose compose;
        const PixelBuffer& out = frameOf(compose(instr, t, screen, nullptr));
        QImage expected(480, 360, QImage::Format_ARGB32_Premultiplied);
        expected.fill(QColor::fromRgb(kGrey));
        {
            QPainter p(&expected);
            p.drawImage(0, 0, *AnnotationRenderer::image(drawings, t, QSizeF(480, 360)));
        }
        int worst = 0;
        for (int y = 0; y < 360; ++y) {
            for (int x = 0; x < 480; ++x) {
                const QRgb a = pixel(out, x, y);
                const QRgb b = expected.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)),
                                  std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            }
        }
        EXPECT_LE(worst, 2);
    }
}

TEST(CameraCompositorTest, Failures) {
    Compose compose;
    auto screen = filled(64, 64, kGrey);
    auto camera = filled(16, 16, kRed);
    const Error unavailable(
        QStringLiteral("CameraComposition"), 1,
        QStringLiteral("A screen or camera frame was unavailable during export."));
    auto instr = instruction({}, {range(1, 2)});
    // Inside a camera range without its frame; outside one the camera is not
    // needed.
    EXPECT_EQ(std::get<Error>(compose(instr, 1.5, screen, nullptr)),
              Error(QStringLiteral("CameraComposition"), 5, QString()));
    EXPECT_TRUE(std::holds_alternative<ComposedFrame>(compose(instr, 2, screen, nullptr)));
    EXPECT_EQ(std::get<Error>(compose(instr, 0, nullptr, camera)), unavailable);
    auto plain = std::make_shared<VideoCompositionInstruction>();
    EXPECT_EQ(std::get<Error>(compose(plain, 0, screen, camera)), unavailable);
}

TEST(CameraCompositorTest, ReusedBuffersAndRepeatsGiveTheFramesAFreshCompositorMakes) {
    // A moving bubble, a camera that changes now and then, a pen stroke being
    // drawn, a laser, a hand, and the screen changing once, through one
    // compositor with two buffers taken in turn; each frame against a fresh
    // compositor's.
    const int w = 320;
    const int h = 240;
    auto screenA = filled(w, h, kGrey);
    auto screenB = filled(w, h, qRgb(20, 60, 90));
    std::vector<std::shared_ptr<PixelBuffer>> cameras = {filled(40, 30, kRed),
                                                         filled(40, 30, kGreen)};
    AnnotationTimeline drawings;
    drawings.marks.push_back(
        penMark({{0.1, 0.1}, {0.4, 0.2}, {0.6, 0.7}, {0.2, 0.8}}, {0.10, 0.20, 0.30, 0.40}));
    drawings.marks.push_back(rectangleMark({0.6, 0.1}, {0.9, 0.3}, 0.5, 0.8));
    drawings.pointers.push_back({0.55, MarkPoint{0.3, 0.3}, PresentationTool::laser});
    drawings.pointers.push_back({0.60, MarkPoint{0.35, 0.32}, PresentationTool::laser});
    drawings.pointers.push_back({0.66, MarkPoint{0.4, 0.34}, PresentationTool::laser});
    drawings.pointers.push_back({0.90, MarkPoint{0.7, 0.6}, PresentationTool::hand});
    drawings.pointers.push_back({1.00, std::nullopt, PresentationTool::hand});
    auto instr = instruction(
        {{0, {0.05, 0.5, 0.3, 0.4}}, {0.35, {0.5, 0.5, 0.3, 0.4}}, {0.75, {0.6, 0.05, 0.35, 0.4}}},
        {range(0.0, 0.6), range(0.7, 1.2)}, drawings);

    Compose reused;
    std::vector<std::shared_ptr<PixelBuffer>> buffers = {std::make_shared<PixelBuffer>(w, h),
                                                         std::make_shared<PixelBuffer>(w, h)};
    std::shared_ptr<const PixelBuffer> previous;
    int repeats = 0;
    for (int k = 0; k < 40; ++k) {
        const double t = k / 30.0;
        SCOPED_TRACE(t);
        auto screen = t < 0.85 ? screenA : screenB;
        auto camera = cameras[size_t(k / 7) % 2];
        // The buffer not answered last, as a pool that reuses hands it out.
        auto buffer = buffers[0].get() == previous.get() ? buffers[1] : buffers[0];
        Answer a = reused(instr, t, screen, camera, buffer);
        ASSERT_TRUE(std::holds_alternative<ComposedFrame>(a));
        const ComposedFrame& frame = std::get<ComposedFrame>(a);

        Compose fresh;
        auto clean = filled(w, h, qRgb(255, 0, 255));
        const PixelBuffer& expected = frameOf(fresh(instr, t, screen, camera, clean));
        for (int y = 0; y < h; ++y) {
            ASSERT_EQ(std::memcmp(frame.pixels->row(y), expected.row(y), size_t(w) * 4), 0)
                << "row " << y;
        }
        // Outside what it says changed, a frame equals the one before.
        if (previous && frame.changedSincePrevious) {
            const QRegion& changed = *frame.changedSincePrevious;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    if (!changed.contains(QPoint(x, y))) {
                        ASSERT_EQ(pixel(*frame.pixels, x, y), pixel(*previous, x, y))
                            << x << "," << y;
                    }
                }
            }
            if (changed.isEmpty()) {
                EXPECT_EQ(frame.pixels, previous);
                ++repeats;
            }
        }
        previous = frame.pixels;
    }
    // Between the end of the first range and the laser, and after the hand,
    // nothing moves.
    EXPECT_GE(repeats, 3);
}

} // namespace
