#pragma once

#include "FrameLoss.h"
#include "RecordingIndicator.h"
#include "annotations/AnnotationClock.h"
#include "annotations/AnnotationTimeline.h"
#include "base/Continuation.h"
#include "base/Error.h"
#include "camera/CameraPlacement.h"
#include "camera/RecordedCameraClip.h"
#include "capture/StreamConfiguration.h"
#include "input/InputRecorder.h"

#include <QDateTime>
#include <QObject>
#include <QRectF>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace quillet {

class CameraClipDelegate;
class CameraClipOutput;
class CaptureStream;
class FolderWatch;
class StreamMovieWriter;

// Everything of one recording, from the picker's choice to the end of its
// finishing flow: the working folder, the capture objects, the clocks, the
// camera's clips and the bubble's placements. The recorder owns the current
// one and replaces it when the next capture begins, so callbacks of a
// stream, a writer or a camera hold it weakly (QPointer) and find it gone
// when they come late. Main thread only.
class Recording : public QObject {
    Q_OBJECT
public:
    Recording();
    // The stream goes before the writer it feeds.
    ~Recording() override;

    // The host-to-media mapping once the first frame is written; media time
    // never goes below 0, and the paused time is no part of it (a time within
    // a pause is where the pause began).
    std::optional<double> mediaTime(double hostTime) const;

    // A pause, in host times; no end while it lasts.
    struct Pause {
        double start = 0;
        std::optional<double> end;
    };
    std::vector<Pause> pauses;
    // The paused time before `hostTime`, in seconds.
    double pausedBefore(double hostTime) const;
    bool paused() const { return !pauses.empty() && !pauses.back().end; }

    // A stream delivers into its writer's queue, so whoever keeps a stream
    // alive across a wait keeps its writer too, and lets the stream go first.
    struct CaptureHold {
        std::shared_ptr<StreamMovieWriter> writer;
        std::shared_ptr<CaptureStream> stream;
    };
    CaptureHold holdCapture() const { return {movieWriter, stream}; }

    // The working folder, once it has a path.
    std::optional<QString> directory;
    // Watches it while the recording runs; folderLost once it went away.
    std::unique_ptr<FolderWatch> folderWatch;
    bool folderLost = false;
    // captureDisplay and fps as they were when the capture began.
    bool recordingDisplay = false;
    // An area of the display, captureRect, rather than all of it.
    bool recordingArea = false;
    int fps = 30;
    QDateTime startedAt;
    // The captured content on screen, in global points: first the picker's,
    // then the frames' own.
    QRectF captureRect;

    std::optional<StreamConfiguration> streamConfiguration;
    // Shared so that an operation awaiting them keeps them alive while the
    // recording lets go of them.
    std::shared_ptr<CaptureStream> stream;
    std::shared_ptr<StreamMovieWriter> movieWriter;
    std::unique_ptr<RecordingIndicator> notch;

    // The writer took its first frame, which fixed the annotation clock.
    bool captureStarted = false;
    std::optional<AnnotationClock> annotationClock;
    // Host time at the stream's start; monotonic, so a change of the wall
    // clock never shows in the elapsed time.
    double started = 0;
    std::optional<double> recordingStopHostTime;
    // The finishing flow has begun; it runs once per recording.
    bool finishing = false;
    FrameLoss frameLoss;
    // Why the stream ended by itself, where the user is told even after a
    // save; empty otherwise.
    QString endReason;

    AnnotationTimeline annotationTimeline;
    // Keeps the clicks and keys in the working folder from the first frame
    // until the capture ends.
    std::unique_ptr<InputRecorder> input;
    std::vector<CameraPlacement> placements;

    // The output writing the current camera clip, and who waits for its file.
    std::shared_ptr<CameraClipOutput> movie;
    // Who hears the current clip's reports; it tells them from an earlier
    // clip's.
    std::shared_ptr<CameraClipDelegate> clip;
    // The current clip's file is being waited for, within the bound.
    bool cameraFileBound = false;
    // A clip of this recording did not finish in time and was left out.
    bool cameraClipLeftOut = false;
    std::vector<Resumer<void>> cameraWaiters;
    std::vector<RecordedCameraClip> cameraClips;
    double cameraClipStart = 0;
    std::optional<double> cameraClipEnd;
    bool cameraFinished = false;
    // The current clip was ended by a pause: the camera stays on.
    bool cameraClipPaused = false;
    bool cameraRecordingStarted = false;
    bool recordedCamera = false;
    bool cameraReleasedBeforeExport = false;
    std::optional<Error> cameraError;
    // The last write of the recording's details failed, with these words.
    std::optional<Error> manifestFailure;
};

} // namespace quillet
