// From a stopped capture to a named movie, keeping every raw file until the
// movie is safely saved.
#include "FolderWatch.h"
#include "Recorder.h"
#include "annotations/AnnotationDocument.h"
#include "base/Attempt.h"
#include "base/Awaitables.h"
#include "base/HostClock.h"
#include "base/PlainFile.h"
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
#include <sys/stat.h>

namespace quillet {

namespace {

// Whether anything, even a link to nothing, is at path.
bool present(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// What a working folder holds besides its movie.
struct FolderContents {
    std::optional<RecordingManifest> manifest;
    AnnotationTimeline drawings;
};

// Reads it, off the main thread: every file in it came from elsewhere, so
// each is read only as what it should be, and bounded.
FolderContents readWorkingFolder(const QString& folder,
                                 const std::function<void(double)>& progress) {
    if (!PlainFile::isFolder(folder)) {
        throw Recorder::failure(
            present(folder)
                ? QStringLiteral("“%1” is not a folder of its own, so it was not read.").arg(folder)
                : QStringLiteral("There is no folder “%1”.").arg(folder));
    }
    if (!present(UnfinishedRecordings::screenMovie(folder))) {
        throw Recorder::failure(QStringLiteral("There is no screen movie in “%1”.").arg(folder));
    }
    FolderContents contents;
    contents.manifest = RecordingManifest::read(folder);
    const QString drawings = UnfinishedRecordings::annotations(folder);
    const bool extras =
        present(drawings) ||
        !QDir(folder)
             .entryList({QStringLiteral("Camera-*.mov")}, QDir::Files | QDir::System | QDir::Hidden)
             .isEmpty();
    if (!contents.manifest && extras) {
        throw Recorder::failure(QStringLiteral("The recording's details are missing, so its camera "
                                               "and drawings cannot be put into the movie."));
    }
    if (contents.manifest && !contents.manifest->display && present(drawings)) {
        contents.drawings = AnnotationDocument::read(drawings, progress);
    }
    return contents;
}

QString folderRemoved() {
    return QStringLiteral(
        "The recording's folder was removed, so the recording could not be kept.");
}

} // namespace

// A recording passes this gate once: finishing is set before the first wait, so a second call, for
// instance from streamDidStop while the first is suspended, returns at once. The early returns
// inside finishRecording come back here too, which is why endFinishing needs no call of its own in
// them.
Task<void> Recorder::finish() {
    // 1, 2
    if (!m_current || m_current->finishing || !m_current->directory || !m_busy) {
        co_return;
    }
    Recording& recording = *m_current;
    recording.finishing = true;
    // A stop time that is already set is kept; otherwise the capture ended by itself and the
    // present moment stands in. It must be fixed before the waits below, because the writer is
    // finished at this time.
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
    // Held open, the folder would keep its file system busy.
    recording.folderWatch.reset();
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

    // Its folder went away while it recorded: there is nothing to save.
    if (recording.folderLost) {
        reportFinishFailure(failure(folderRemoved()));
        co_return;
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
    // A camera whose only clips were left out has nothing to add.
    const bool camera =
        recording.recordedCamera &&
        (!recording.cameraClips.empty() || recording.cameraError || !recording.cameraClipLeftOut);
    const bool composite = !recording.recordingDisplay &&
                           (camera || !drawings.marks.empty() || !drawings.pointers.empty());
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
    request.proposedName = proposedName(
        recording.startedAt.isValid() ? recording.startedAt : QDateTime::currentDateTime());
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
        // The user's own choice, no failure: the recording waits for them.
        QString kept = QStringLiteral("Recording kept in ") +
                       UnfinishedRecordings::folderForPeople() +
                       QStringLiteral(". Use Finish… to name and save it.");
        for (const QString& note : notes(recording)) {
            kept += QLatin1Char(' ') + note;
        }
        setNotice(kept, directory);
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
    // Why the recording ended early, and what was left out of the saved
    // movie, are still told.
    if (const QStringList told = notes(recording); !told.isEmpty()) {
        setError(told.join(QLatin1Char(' ')));
    }
    emit recordingSaved(destination);
    // Only ever a working folder, and never the one the movie now lives in.
    if (UnfinishedRecordings::contains(UnfinishedRecordings::folder(), directory) &&
        !UnfinishedRecordings::contains(directory, destination)) {
        QDir(directory).removeRecursively();
    }
}

QString Recorder::proposedName(const QDateTime& started) {
    // Dots between the hours, minutes and seconds: a colon is not allowed in
    // a file name everywhere the movie may be copied to.
    return QStringLiteral("Recording ") +
           started.toLocalTime().toString(QStringLiteral("yyyy-MM-dd 'at' HH.mm.ss")) +
           QStringLiteral(".mp4");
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
    setNotice({});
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
    // What the folder holds, read off the main thread with the panel telling
    // how far: its details, its drawings; then its movie made whole.
    const QPointer<Recorder> self = this;
    auto progress = [self](double fraction) {
        postToMain([self, fraction] {
            if (self && self->m_busy) {
                self->setProgress(fraction);
                self->setStatus(QStringLiteral("Reading the recording's drawings… %1%")
                                    .arg(int(std::floor(fraction * 100))));
            }
        });
    };
    std::optional<FolderContents> contents;
    std::optional<Error> unreadable;
    try {
        contents = co_await inBackground(
            [folder, progress] { return readWorkingFolder(folder, progress); });
    } catch (...) {
        unreadable = Error::from(std::current_exception());
    }
    setProgress(-1);
    setStatus(QStringLiteral("Finishing recording…"));
    if (unreadable) {
        reportFinishFailure(*unreadable);
        co_return;
    }
    if (const std::optional<RecordingManifest>& manifest = contents->manifest) {
        recording.startedAt = manifest->started;
        recording.recordingDisplay = manifest->display;
        recording.fps = manifest->fps;
        recording.cameraClips = manifest->clips;
        recording.placements = manifest->placements;
        recording.recordedCamera = !manifest->display && !manifest->clips.empty();
    } else {
        recording.recordingDisplay = true;
    }
    if (!recording.startedAt.isValid()) {
        // Without its details the movie's own file tells when it was made.
        const QFileInfo movie(UnfinishedRecordings::screenMovie(folder));
        recording.startedAt =
            movie.birthTime().isValid() ? movie.birthTime() : movie.lastModified();
    }
    recording.annotationTimeline = std::move(contents->drawings);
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
    // The folder being worked on right now is passed along so that it can be told apart from the
    // interrupted ones.
    const QString inProgress =
        m_busy && m_current && m_current->directory ? *m_current->directory : QString();
    const auto found = co_await inBackground(
        [inProgress] { return UnfinishedRecordings::interrupted(inProgress); });
    QVariantList list;
    for (const UnfinishedRecordings::Interrupted& item : found) {
        const Attempt<double> length = co_await attempt(
            m_platform.loadDuration(UnfinishedRecordings::screenMovie(item.folder)));
        // A movie whose length cannot be loaded stays in the list with an empty length. Fractions
        // are dropped, so 75.9 seconds counts as 75.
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
    // Only a later finish from the folder needs it: the recording goes on,
    // and the user hears that its details are missing.
    try {
        manifest.write(*recording.directory);
        m_current->manifestFailure.reset();
    } catch (...) {
        const QString text = QStringLiteral("The recording's details were not kept: ") +
                             Error::from(std::current_exception()).description();
        m_current->manifestFailure = failure(text);
        setError(text);
    }
}

QStringList Recorder::notes(const Recording& recording) {
    QStringList told;
    if (!recording.endReason.isEmpty()) {
        told << recording.endReason;
    }
    if (recording.cameraClipLeftOut) {
        told << cameraClipLeftOutText();
    }
    if (recording.manifestFailure) {
        told << recording.manifestFailure->description();
    }
    return told;
}

void Recorder::reportFinishFailure(const Error& error) {
    const QString directory = m_current && m_current->directory ? *m_current->directory : QString();
    // A folder that is gone keeps nothing, and is not named as if it did.
    if (!directory.isEmpty() && (m_current->folderLost || !present(directory))) {
        setError(folderRemoved());
        setLastSaved(QString());
        return;
    }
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
    // The recording object itself stays, with its directory and its finishing mark. Dropping the
    // stream and the writer makes callbacks still queued for them do nothing, since streamDidStop
    // and the writer's callbacks check for them first.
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
