// The export's layout of a recording, from the assets' tracks alone: which
// segments each composition track gets for a table of clip layouts.
#include "CameraTestSupport.h"
#include "camera/CameraComposition.h"
#include "camera/CameraCompositor.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>

using namespace quillet;
using namespace quillet::test;

namespace {

const QString kScreen = QStringLiteral("/rec/Screen.mp4");

MediaTime s(double seconds) {
    return CameraComposition::clipTime(seconds);
}

MediaTrackInfo videoTrack(int index, MediaTime length, QSize size = {1280, 800}) {
    return {index, MediaType::video, {MediaTime::zero(), length}, size};
}

// A screen movie of 10 s at a 90 kHz video timescale, with a sound track from
// the start and one that began at 2 s.
MediaAssetInfo screenAsset() {
    MediaAssetInfo a;
    a.duration = MediaTime(900000, 90000);
    a.videoTracks = {videoTrack(0, a.duration)};
    a.audioTracks = {{1, MediaType::audio, {MediaTime::zero(), MediaTime(480000, 48000)}, {}},
                     {2, MediaType::audio, {MediaTime(2, 1), MediaTime(9, 1)}, {}}};
    return a;
}

struct Clip {
    double start;
    double end;
    // The clip file's own length; 0: a file without video.
    double length;
};

// What a camera segment should be: empty, or the clip's range at a place.
struct Piece {
    MediaTimeRange target;
    int clip = -1; // index into the layout's clips; -1: empty
    MediaTimeRange source = {};
};

struct Layout {
    const char* name;
    std::vector<Clip> clips;
    std::vector<Piece> camera;
    std::vector<MediaTimeRange> ranges;
};

QString clipPath(int i) {
    return QStringLiteral("/rec/Camera-%1.mov").arg(i);
}

CameraComposition build(const std::vector<Clip>& clips, int fps = 30,
                        MediaAssetInfo screen = screenAsset()) {
    std::map<QString, MediaAssetInfo> assets{{kScreen, screen}};
    std::vector<RecordedCameraClip> recorded;
    for (size_t i = 0; i < clips.size(); ++i) {
        MediaAssetInfo clip;
        clip.duration = s(clips[i].length);
        if (clips[i].length > 0) {
            clip.videoTracks = {videoTrack(0, clip.duration, {1280, 720})};
        }
        assets[clipPath(int(i))] = clip;
        recorded.push_back({clipPath(int(i)), clips[i].start, clips[i].end});
    }
    return CameraComposition::build([&](const QString& p) { return assets.at(p); }, kScreen, {},
                                    fps, {}, recorded);
}

MediaTimeRange r(double from, double to) {
    return {s(from), s(to) - s(from)};
}

const MediaTimeRange kWhole{MediaTime::zero(), MediaTime(10, 1)};
const MediaTime kFrame(1, 30);

TEST(CameraCompositionTest, ClipLayouts) {
    const std::vector<Layout> layouts = {
        {"a clip inside the movie", {{1, 4, 3}}, {{r(0, 1)}, {r(1, 4), 0, r(0, 3)}}, {r(1, 4)}},
        {"a negative start is placed at 0 and keeps its end",
         {{-0.5, 2, 2.5}},
         {{r(0, 2), 0, r(0, 2)}},
         {r(0, 2)}},
        {"a clip past the end is cut at the screen's end",
         {{8, 12, 4}},
         {{r(0, 8)}, {{s(8), MediaTime(2, 1)}, 0, {MediaTime::zero(), MediaTime(2, 1)}}},
         {{s(8), MediaTime(2, 1)}}},
        {"clips empty after clipping are skipped", {{10, 11, 1}, {3, 3, 1}, {5, 4, 1}}, {}, {}},
        {"a gap between two clips is an empty range",
         {{5, 6, 1}, {1, 2, 1}},
         {{r(0, 1)}, {r(1, 2), 1, r(0, 1)}, {r(2, 5)}, {r(5, 6), 0, r(0, 1)}},
         {r(1, 2), r(5, 6)}},
        // The second is inserted where the first began, which moves the
        // first along, as an insertion does.
        {"equal starts keep their order",
         {{1, 2, 1}, {1, 3, 2}},
         {{r(0, 1)}, {r(1, 3), 1, r(0, 2)}, {r(3, 4), 0, r(0, 1)}},
         {r(1, 2), r(1, 3)}},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const CameraComposition c = build(layout.clips);
        ASSERT_TRUE(c.cameraTrackID);
        const CompositionTrack* camera = c.composition.track(*c.cameraTrackID);
        ASSERT_NE(camera, nullptr);
        ASSERT_EQ(camera->segments.size(), layout.camera.size());
        for (size_t i = 0; i < layout.camera.size(); ++i) {
            const CompositionSegment& got = camera->segments[i];
            const Piece& want = layout.camera[i];
            EXPECT_EQ(got.target, want.target) << "segment " << i;
            EXPECT_EQ(got.isEmpty(), want.clip < 0) << "segment " << i;
            if (want.clip >= 0) {
                EXPECT_EQ(got.source, clipPath(want.clip));
                EXPECT_EQ(got.sourceRange, want.source) << "segment " << i;
            }
        }
        EXPECT_EQ(c.cameraRanges, layout.ranges);
        EXPECT_EQ(c.instruction->cameraRanges, layout.ranges);
        EXPECT_EQ(c.instruction->cameraID, c.cameraTrackID);
        EXPECT_EQ(c.instruction->requiredSourceTrackIDs,
                  (std::vector<int32_t>{c.screenTrackID, *c.cameraTrackID}));
    }
}

TEST(CameraCompositionTest, AShortClipFileHoldsItsLastFrameUntilItsSpanEnds) {
    // A span of 4 s from a 2.5 s file at 30 fps: the last 1/30 s of the file,
    // stretched over the remaining 1.5 s.
    const CameraComposition c = build({{1, 5, 2.5}});
    const CompositionTrack* camera = c.composition.track(*c.cameraTrackID);
    ASSERT_EQ(camera->segments.size(), 3u);
    const CompositionSegment& held = camera->segments[2];
    EXPECT_EQ(camera->segments[1].target, r(1, 3.5));
    EXPECT_EQ(held.target, r(3.5, 5));
    EXPECT_EQ(held.sourceRange, (MediaTimeRange{s(2.5) - kFrame, kFrame}));
    EXPECT_EQ(held.sourceTime(s(3.5)), s(2.5) - kFrame);
    EXPECT_LT(held.sourceTime(s(4.99)), s(2.5));
    EXPECT_EQ(c.cameraRanges, std::vector<MediaTimeRange>{r(1, 5)});
    EXPECT_EQ(c.composition.duration(), MediaTime(10, 1));
}

TEST(CameraCompositionTest, TheScreenSoundAndInstructionCoverTheWholeMovie) {
    const CameraComposition c = build({});
    EXPECT_FALSE(c.cameraTrackID);
    EXPECT_FALSE(c.instruction->cameraID);
    EXPECT_EQ(c.instruction->cameraRanges, std::vector<MediaTimeRange>{kWhole});
    EXPECT_EQ(c.instruction->timeRange, kWhole);
    EXPECT_EQ(c.instruction->requiredSourceTrackIDs, std::vector<int32_t>{c.screenTrackID});
    EXPECT_FALSE(c.instruction->enablePostProcessing);
    EXPECT_TRUE(c.instruction->containsTweening);
    EXPECT_EQ(c.instruction->passthroughTrackID, 0);

    const CompositionTrack* screen = c.composition.track(c.screenTrackID);
    ASSERT_EQ(screen->segments.size(), 1u);
    EXPECT_EQ(screen->segments[0].target, kWhole);
    EXPECT_EQ(screen->segments[0].sourceRange, kWhole);
    EXPECT_EQ(screen->segments[0].source, kScreen);

    // Each sound track keeps its own timing: the late one starts after an
    // empty range, and neither reaches past the movie.
    ASSERT_EQ(c.audioTrackIDs.size(), 2u);
    const CompositionTrack* first = c.composition.track(c.audioTrackIDs[0]);
    ASSERT_EQ(first->segments.size(), 1u);
    EXPECT_EQ(first->segments[0].target, kWhole);
    EXPECT_EQ(first->segments[0].sourceTrack, 1);
    const CompositionTrack* late = c.composition.track(c.audioTrackIDs[1]);
    ASSERT_EQ(late->segments.size(), 2u);
    EXPECT_TRUE(late->segments[0].isEmpty());
    EXPECT_EQ(late->segments[0].target, r(0, 2));
    EXPECT_EQ(late->segments[1].target, r(2, 10));
    EXPECT_EQ(late->segments[1].sourceRange, r(2, 10));

    EXPECT_EQ(c.video.renderSize, QSize(1280, 800));
    EXPECT_EQ(c.video.frameDuration, kFrame);
    ASSERT_EQ(c.video.instructions.size(), 1u);
    EXPECT_TRUE(c.video.makeCompositor());
    EXPECT_EQ(c.composition.duration(), MediaTime(10, 1));
}

TEST(CameraCompositionTest, TheCameraIsNeededNoLargerThanItsLargestBubble) {
    std::map<QString, MediaAssetInfo> assets{{kScreen, screenAsset()}};
    assets[clipPath(0)].duration = s(5);
    assets[clipPath(0)].videoTracks = {videoTrack(0, s(5), {1280, 720})};
    auto build = [&](std::vector<CameraPlacement> placements) {
        return CameraComposition::build([&](const QString& p) { return assets.at(p); }, kScreen,
                                        std::move(placements), 30, {}, {{clipPath(0), 1, 4}});
    };
    // Of 1280 x 800: the larger placement, 0.3 x 0.25, plus a pixel each side.
    const CameraComposition placed = build({{0, {0.1, 0.1, 0.2, 0.2}}, {2, {0.5, 0.5, 0.3, 0.25}}});
    EXPECT_EQ(placed.video.sourceCoverSizes.at(*placed.cameraTrackID), QSize(386, 202));
    // Before the first placement the bubble sits in its default place.
    const CameraComposition late = build({{1, {0.1, 0.1, 0.1, 0.1}}});
    EXPECT_EQ(late.video.sourceCoverSizes.at(*late.cameraTrackID),
              QSize(int(std::ceil(0.24 * 1280)) + 2, 194));
    EXPECT_TRUE(build({}).video.sourceCoverSizes.size() == 1);
}

TEST(CameraCompositionTest, Failures) {
    MediaAssetInfo noVideo = screenAsset();
    noVideo.videoTracks.clear();
    const Error screen = failureOf([&] { build({}, 30, noVideo); });
    EXPECT_EQ(screen, Error(QStringLiteral("CameraComposition"), 2,
                            QStringLiteral("Screen or camera video is missing.")));
    // A clip file without video; a clip whose file has no length.
    EXPECT_EQ(failureOf([] {
                  build({{1, 2, 0}});
              }),
              Error(QStringLiteral("CameraComposition"), 2, QString()));
    EXPECT_EQ(failureOf([] {
                  build({{1, 2, 1e-9}});
              }),
              Error(QStringLiteral("CameraComposition"), 4, QString()));
    // A skipped clip is never opened, so its file cannot fail.
    EXPECT_NO_THROW(build({{11, 12, 0}}));
}

TEST(MediaCompositionTest, EditsInTheMiddleMoveWhatFollows) {
    MediaComposition c;
    const int32_t t = c.addTrack(MediaType::video);
    const QString a = QStringLiteral("a.mov");
    c.insertTimeRange(t, r(0, 4), a, 0, MediaTime::zero());
    // Inserting inside a segment splits it; an empty range moves the rest.
    c.insertTimeRange(t, r(10, 11), a, 0, s(1));
    c.insertEmptyTimeRange(t, r(0, 0.5));
    ASSERT_EQ(c.track(t)->segments.size(), 4u);
    EXPECT_EQ(c.track(t)->segments[1].target, r(0.5, 1.5));
    EXPECT_EQ(c.track(t)->segments[1].sourceRange, r(0, 1));
    EXPECT_EQ(c.track(t)->segments[2].sourceRange, r(10, 11));
    EXPECT_EQ(c.track(t)->segments[3].target, r(2.5, 5.5));
    EXPECT_EQ(c.track(t)->segments[3].sourceRange, r(1, 4));
    // Scaling two seconds that span two segments to four doubles both.
    c.scaleTimeRange(t, r(1.5, 3.5), s(4));
    EXPECT_EQ(c.track(t)->segments[2].target, r(1.5, 3.5));
    EXPECT_EQ(c.track(t)->segments[3].target, r(3.5, 5.5));
    EXPECT_EQ(c.track(t)->segments[3].sourceRange, r(1, 2));
    EXPECT_EQ(c.track(t)->segments[3].sourceTime(s(4.5)), s(1.5));
    EXPECT_EQ(c.duration(), s(7.5));
    EXPECT_EQ(c.track(t)->segmentAt(s(7.5)), nullptr);
}

} // namespace
