// From a stopped capture to a named movie, keeping every raw file until the
// movie is safely saved.
#include "Recorder.h"
#include "annotations/AnnotationDocument.h"
#include "base/Attempt.h"
#include "base/Awaitables.h"
#include "base/HostClock.h"
#include "camera/CameraExport.h"
#include "camera/RecordingFileSave.h"
#include "camera/RecordingManifest.h"
#include "camera/UnfinishedRecordings.h"
#include "capture/CapturePlatform.h"
#include "capture/StreamMovieWriter.h"
#include "presentation/PresentationSession.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <cmath>
#include <cstdio>

namespace quillet {

namespace {

// "Recording 2025-01-31T09-05-00Z .mp4": UTC, with the colons a file name
// cannot carry everywhere replaced.
QString proposedName() {
    const QString stamp = QDateTime::currentDateTimeUtc()
                              .toString(Qt::ISODate)
                              .replace(QLatin1Char(':'), QLatin1Char('-'));
    return QStringLiteral("Recording ") + stamp + QStringLiteral(" .mp4");
}

} // namespace

Task<void> Recorder::finish() {
    // 1, 2
    if (!m_current || m_current->finishing || !m_current->directory || !m_busy) {
        co_return;
    }
    Recording& recording = *m_current;
    recording.finishing = true;
    if (!recording.recordingStopHostTime) {
        recording.recordingStopHostTime = HostClock::now();
    }
    co_await finishRecording(recording);
    endFinishing();
}

Task<void> Recorder::finishRecording(Recording& recording) {
    const QString directory = *recording.directory;

    // 3: the capture ended without a stop request.
    if (m_recording) {
        recording.cameraClipEnd = recording.mediaTime(HostClock::now());
        recording.annotationTimeline = m_presenter->finish();
    }

    // 4, 5: the live parts close; the camera's file completes.
    m_presenter->close();
    setRecording(false);
    m_timer.stop();
    closeIndicator();
    const bool movieOutput = hasCameraMovieOutput();
    if (movieOutput) {
        stopCameraMovieOutput();
    }
    m_platform.picker().setActive(false);
    shutDownCamera(movieOutput ? recording.cameraFinished : true);
    co_await waitForCameraFile();
    shutDownCamera(true);
    recording.cameraReleasedBeforeExport = true;

    // 6: the screen movie completes at the stop.
    if (auto writer = recording.movieWriter) {
        const std::optional<Error> failed =
            co_await failureOf(writer->finish(*recording.recordingStopHostTime));
        // Frames the machine was too busy to keep go in the log (standard
        // error, which the session keeps).
        if (const QString lost = recording.frameLoss.summary(); !lost.isEmpty()) {
            std::fprintf(stderr, "quillet: %s\n", qPrintable(lost));
        }
        if (failed) {
            reportFinishFailure(*failed);
            co_return;
        }
    }

    // Its details as they end, for a finish done later from the folder.
    writeManifest();

    // The session is ending: the complete screen movie and the raw files
    // stay in the working folder for later.
    if (m_sessionEnding) {
        setLastSaved(directory);
        co_return;
    }
    co_await saveRecording(recording);
}

Task<void> Recorder::saveRecording(Recording& recording) {
    const QString directory = *recording.directory;

    // 7, 8: a window's camera and drawings are composited into the movie.
    QString movie = UnfinishedRecordings::screenMovie(directory);
    const AnnotationTimeline& drawings = recording.annotationTimeline;
    const bool composite =
        !recording.recordingDisplay &&
        (recording.recordedCamera || !drawings.marks.empty() || !drawings.pointers.empty());
    if (composite) {
        if (recording.cameraError) {
            reportFinishFailure(*recording.cameraError);
            co_return;
        }
        setStatus(QStringLiteral("Finishing your video…"));
        const QString composed = UnfinishedRecordings::compositedMovie(directory);
        setProgress(0);
        QPointer<Recorder> self = this;
        auto progress = [self](double fraction) {
            if (self && self->m_busy) {
                self->setProgress(fraction);
                self->setStatus(QStringLiteral("Finishing your video… %1%")
                                    .arg(int(std::floor(fraction * 100))));
            }
        };
        const std::optional<Error> failed = co_await failureOf(CameraExport::exportMovie(
            m_platform.mediaServices(), movie, composed, recording.placements, recording.fps,
            drawings, recording.cameraClips, progress, m_exportStop.get_token()));
        setProgress(-1);
        if (failed) {
            reportFinishFailure(*failed);
            co_return;
        }
        movie = composed;
    }

    // 9: the movie to save has frames.
    const Attempt<double> duration = co_await attempt(m_platform.loadDuration(movie));
    if (duration.error) {
        reportFinishFailure(*duration.error);
        co_return;
    }
    if (!std::isfinite(*duration.value) || !(*duration.value > 0)) {
        reportFinishFailure(
            failure(QStringLiteral("The recording did not contain any video frames.")));
        co_return;
    }

    // 10
    if (m_selfCheckMode) {
        co_return;
    }

    // 11: the name and place.
    SaveLocationRequest request;
    request.title = QStringLiteral("Name your recording");
    request.message = QStringLiteral("Choose a name and location for your video.");
    request.proposedName = proposedName();
    request.folder = UnfinishedRecordings::moviesFolder();
    request.nameFilter = QStringLiteral("MPEG-4 movie (*.mp4)");
    request.defaultSuffix = QStringLiteral("mp4");
    const Attempt<std::optional<QString>> target = co_await attempt(m_savePrompt(request));
    if (target.error) {
        reportFinishFailure(*target.error);
        co_return;
    }

    // 13: cancelled.
    if (!*target.value || (*target.value)->isEmpty()) {
        setLastSaved(movie);
        setError(QStringLiteral("Recording kept in ") + UnfinishedRecordings::folderForPeople() +
                 QStringLiteral(". Use Show in Folder to rename it later."));
        co_return;
    }

    // 12: saved, then the working folder goes.
    const QString destination = **target.value;
    auto copy = [movie, destination] { RecordingFileSave::save(movie, destination); };
    if (auto failed = co_await failureOf(inBackground(copy))) {
        reportFinishFailure(*failed);
        co_return;
    }
    setLastSaved(destination);
    resetAfterSave();
    // Only ever a working folder, and never the one the movie now lives in.
    if (UnfinishedRecordings::contains(UnfinishedRecordings::folder(), directory) &&
        !UnfinishedRecordings::contains(directory, destination)) {
        QDir(directory).removeRecursively();
    }
}

void Recorder::finishUnfinishedTask(const QString& folder) {
    finishUnfinished(folder).start(this);
}

Task<void> Recorder::finishUnfinished(QString folder) {
    if (m_busy) {
        co_return;
    }
    setBusy(true);
    setError(QString());
    setStatus(QStringLiteral("Finishing recording…"));
    m_current = std::make_unique<Recording>();
    Recording& recording = *m_current;
    recording.directory = folder;
    recording.finishing = true;
    QPointer<Recording> alive = &recording;
    co_await finishInterrupted(recording);
    if (alive) {
        endFinishing();
    }
    refreshUnfinished();
}

Task<void> Recorder::finishInterrupted(Recording& recording) {
    const QString folder = *recording.directory;
    // What the folder holds: its details, its drawings, its movie made whole.
    try {
        if (!QFileInfo::exists(UnfinishedRecordings::screenMovie(folder))) {
            throw failure(QStringLiteral("There is no screen movie in “%1”.").arg(folder));
        }
        const std::optional<RecordingManifest> manifest = RecordingManifest::read(folder);
        const bool extras =
            QFileInfo::exists(UnfinishedRecordings::annotations(folder)) ||
            !QDir(folder).entryList({QStringLiteral("Camera-*.mov")}, QDir::Files).isEmpty();
        if (manifest) {
            recording.recordingDisplay = manifest->display;
            recording.fps = manifest->fps;
            recording.cameraClips = manifest->clips;
            recording.placements = manifest->placements;
            recording.recordedCamera = !manifest->display && !manifest->clips.empty();
        } else if (extras) {
            throw failure(QStringLiteral("The recording's details are missing, so its camera and "
                                         "drawings cannot be put into the movie."));
        } else {
            recording.recordingDisplay = true;
        }
        if (!recording.recordingDisplay &&
            QFileInfo::exists(UnfinishedRecordings::annotations(folder))) {
            QFile file(UnfinishedRecordings::annotations(folder));
            if (!file.open(QIODevice::ReadOnly)) {
                throw failure(QStringLiteral("Could not read “%1”: %2.")
                                  .arg(file.fileName(), file.errorString()));
            }
            recording.annotationTimeline = AnnotationDocument::decode(file.readAll());
        }
    } catch (...) {
        reportFinishFailure(Error::from(std::current_exception()));
        co_return;
    }
    if (auto failed = co_await failureOf(
            m_platform.completeInterruptedMovie(UnfinishedRecordings::screenMovie(folder)))) {
        reportFinishFailure(*failed);
        co_return;
    }
    co_await saveRecording(recording);
}

void Recorder::refreshUnfinished() {
    readUnfinished().start(this);
}

Task<void> Recorder::readUnfinished() {
    const QString inProgress =
        m_busy && m_current && m_current->directory ? *m_current->directory : QString();
    const auto found = co_await inBackground(
        [inProgress] { return UnfinishedRecordings::interrupted(inProgress); });
    QVariantList list;
    for (const UnfinishedRecordings::Interrupted& item : found) {
        const Attempt<double> length = co_await attempt(
            m_platform.loadDuration(UnfinishedRecordings::screenMovie(item.folder)));
        const qint64 seconds = length.value ? qint64(*length.value) : -1;
        list.append(QVariantMap{
            {"folder", item.folder},
            {"date", QLocale().toString(item.started.toLocalTime(), QLocale::ShortFormat)},
            {"length", seconds >= 0 ? elapsedText(seconds) : QString()},
        });
    }
    setUnfinished(std::move(list));
}

void Recorder::writeManifest() {
    if (!m_current || !m_current->directory) {
        return;
    }
    const Recording& recording = *m_current;
    RecordingManifest manifest;
    manifest.display = recording.recordingDisplay;
    manifest.fps = recording.fps;
    manifest.started = recording.startedAt;
    manifest.clips = recording.cameraClips;
    manifest.placements = recording.placements;
    try {
        manifest.write(*recording.directory);
    } catch (const Error&) {
        // Only a later finish from the folder needs it; the recording goes on.
    }
}

void Recorder::reportFinishFailure(const Error& error) {
    const QString directory = m_current && m_current->directory ? *m_current->directory : QString();
    // Some failures carry no sentence of their own (the compositor's codes);
    // the message then says at least which failure it was.
    const QString description =
        error.description().isEmpty()
            ? QStringLiteral("The operation couldn’t be completed. (%1 error %2.)")
                  .arg(error.domain())
                  .arg(error.code())
            : error.description();
    setError(description + QStringLiteral(" Original files are kept in ") + directory +
             QStringLiteral("."));
    setLastSaved(directory);
}

// 14: on every way out.
void Recorder::endFinishing() {
    setBusy(false);
    if (m_current) {
        m_current->streamConfiguration.reset();
        m_current->stream.reset();
    }
    setChangingControls(false);
    if (m_current) {
        m_current->movieWriter.reset();
        m_current->recordedCamera = false;
    }
    releaseCameraCapture();
    setElapsed(QStringLiteral("00:00"));
}

} // namespace quillet
