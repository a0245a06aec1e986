#include "CameraComposition.h"

#include "CameraBubble.h"
#include "CameraCompositor.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <limits>

namespace quillet {

Error CameraComposition::error(int code, const QString& description) {
    return Error(QStringLiteral("CameraComposition"), code, description);
}

CameraComposition CameraComposition::build(const AssetLoader& load, const QString& screen,
                                           std::vector<CameraPlacement> placements, int fps,
                                           AnnotationTimeline annotations,
                                           std::vector<RecordedCameraClip> clips) {
    CameraComposition result;
    MediaComposition& composition = result.composition;

    const MediaAssetInfo screenAsset = load(screen);
    const MediaTime screenDuration = screenAsset.duration;
    if (screenAsset.videoTracks.empty()) {
        throw error(2, QCoreApplication::translate("CameraComposition",
                                                   "Screen or camera video is missing."));
    }
    const MediaTrackInfo& screenSource = screenAsset.videoTracks.front();
    result.duration = screenDuration;
    result.screenTrackID = composition.addTrack(MediaType::video);
    composition.insertTimeRange(result.screenTrackID, {MediaTime::zero(), screenDuration}, screen,
                                screenSource.trackIndex, MediaTime::zero());

    // 1/fps: the output's frame duration and the length of a held last frame.
    const MediaTime frame = fps > 0 ? MediaTime(1, fps) : MediaTime::invalid();
    if (!clips.empty()) {
        const int32_t camera = composition.addTrack(MediaType::video);
        result.cameraTrackID = camera;
        std::stable_sort(clips.begin(), clips.end(),
                         [](const auto& a, const auto& b) { return a.start < b.start; });
        for (const RecordedCameraClip& clip : clips) {
            const MediaTime start = clipTime(std::max(clip.start, 0.0));
            const MediaTime end = clipTime(clip.end);
            // Written so that a time that is not a number skips the clip.
            const MediaTime clippedEnd = end.isValid() ? min(end, screenDuration) : end;
            if (!start.isValid() || !clippedEnd.isValid() || !(clippedEnd > start)) {
                continue;
            }
            const MediaAssetInfo clipAsset = load(clip.url);
            if (clipAsset.videoTracks.empty()) {
                throw error(2);
            }
            const MediaTrackInfo& clipSource = clipAsset.videoTracks.front();
            const MediaTime clipDuration = clipAsset.duration;
            const MediaTime span = clippedEnd - start;
            const MediaTime available = min(clipDuration, span);
            if (!available.isValid() || !(available > MediaTime::zero())) {
                throw error(4);
            }
            const MediaTime trackEnd = composition.track(camera)->end();
            if (start > trackEnd) {
                composition.insertEmptyTimeRange(camera, {trackEnd, start - trackEnd});
            }
            composition.insertTimeRange(camera, {MediaTime::zero(), available}, clip.url,
                                        clipSource.trackIndex, start);
            if (available < span && frame.isValid()) {
                // The clip's file ends early: its last frame stays until the
                // span's end.
                const MediaTime hold = min(available, frame);
                composition.insertTimeRange(camera, {available - hold, hold}, clip.url,
                                            clipSource.trackIndex, start + available);
                composition.scaleTimeRange(camera, {start + available, hold}, span - available);
            }
            result.cameraRanges.push_back({start, span});
        }
    }

    const MediaTimeRange whole{MediaTime::zero(), screenDuration};
    for (const MediaTrackInfo& source : screenAsset.audioTracks) {
        const int32_t audio = composition.addTrack(MediaType::audio);
        result.audioTrackIDs.push_back(audio);
        const MediaTimeRange part = source.timeRange.intersection(whole);
        if (part.isEmpty()) {
            continue;
        }
        if (part.start > MediaTime::zero()) {
            composition.insertEmptyTimeRange(audio, {MediaTime::zero(), part.start});
        }
        composition.insertTimeRange(audio, part, screen, source.trackIndex, part.start);
    }

    result.instruction = std::make_shared<CameraInstruction>(
        whole, result.screenTrackID, result.cameraTrackID, std::move(annotations),
        result.cameraTrackID ? result.cameraRanges : std::vector<MediaTimeRange>{whole},
        std::move(placements));
    if (result.cameraTrackID && !result.cameraRanges.empty()) {
        // The camera only ever shows in the bubble: its pictures need not be
        // larger than the largest bubble.
        std::vector<QRectF> rects;
        double earliest = std::numeric_limits<double>::infinity();
        for (const CameraPlacement& p : result.instruction->placements) {
            rects.push_back(p.rect);
            earliest = std::min(earliest, p.time);
        }
        if (!(earliest <= 0)) {
            rects.push_back(CameraBubble::defaultRect());
        }
        double w = 0;
        double h = 0;
        for (const QRectF& r : rects) {
            const QRectF pixels = CameraBubble::pixelRect(r, screenSource.naturalSize);
            w = std::max(w, pixels.width());
            h = std::max(h, pixels.height());
        }
        // A pixel to spare on each side for the bubble's rounding to pixels.
        if (w > 0 && h > 0 && std::isfinite(w) && std::isfinite(h)) {
            result.video.sourceCoverSizes[*result.cameraTrackID] =
                QSize(int(std::ceil(w)) + 2, int(std::ceil(h)) + 2);
        }
    }
    result.video.renderSize = screenSource.naturalSize;
    result.video.frameDuration = frame;
    result.video.makeCompositor = [] { return std::make_unique<CameraCompositor>(); };
    result.video.instructions = {result.instruction};
    return result;
}

} // namespace quillet
