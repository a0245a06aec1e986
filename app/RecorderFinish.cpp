// From a stopped capture to a named movie, keeping every raw file until the
// movie is safely saved.
#include "Recorder.h"
#include "base/Awaitables.h"
#include "base/HostClock.h"
#include "camera/CameraExport.h"
#include "camera/RecordingFileSave.h"
#include "camera/UnfinishedRecordings.h"
#include "capture/CapturePlatform.h"
#include "capture/StreamMovieWriter.h"
#include "presentation/PresentationSession.h"

#include <QDateTime>
#include <QDir>
#include <cmath>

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
    if (m_finishing || !m_directory || !m_busy) {
        co_return;
    }
    m_finishing = true;
    if (!m_recordingStopHostTime) {
        m_recordingStopHostTime = HostClock::now();
    }
    co_await finishRecording();
    endFinishing();
}

Task<void> Recorder::finishRecording() {
    const QString directory = *m_directory;

    if (m_recording) {
        m_cameraClipEnd = mediaTime(HostClock::now());
        m_annotationTimeline = m_presenter->finish();
    }

    m_presenter->close();
    setRecording(false);
    m_timer.stop();
    closeIndicator();
    const bool movieOutput = hasCameraMovieOutput();
    if (movieOutput) {
        stopCameraMovieOutput();
    }
    m_platform.picker().setActive(false);

    shutDownCamera(movieOutput ? m_cameraFinished : true);
    co_await waitForCameraFile();
    shutDownCamera(true);
    m_cameraReleasedBeforeExport = true;

    if (auto writer = m_movieWriter) {
        std::optional<Error> failed;
        try {
            co_await writer->finish(*m_recordingStopHostTime);
        } catch (...) {
            failed = Error::from(std::current_exception());
        }
        if (failed) {
            reportFinishFailure(*failed);
            co_return;
        }
    }

    QString movie = UnfinishedRecordings::screenMovie(directory);

    const bool composite =
        !m_recordingDisplay && (m_recordedCamera || !m_annotationTimeline.marks.empty() ||
                                !m_annotationTimeline.pointers.empty());
    if (composite) {
        if (m_cameraError) {
            reportFinishFailure(*m_cameraError);
            co_return;
        }
        setStatus(QStringLiteral("Finishing your video…"));
        const QString composed = UnfinishedRecordings::compositedMovie(directory);
        std::optional<Error> failed;
        try {
            co_await CameraExport::exportMovie(m_platform.mediaServices(), movie, composed,
                                               m_placements, m_fps, m_annotationTimeline,
                                               m_cameraClips);
        } catch (...) {
            failed = Error::from(std::current_exception());
        }
        if (failed) {
            reportFinishFailure(*failed);
            co_return;
        }
        movie = composed;
    }

    double duration = 0;
    {
        std::optional<Error> failed;
        try {
            duration = co_await m_platform.loadDuration(movie);
        } catch (...) {
            failed = Error::from(std::current_exception());
        }
        if (failed) {
            reportFinishFailure(*failed);
            co_return;
        }
    }
    if (!std::isfinite(duration) || !(duration > 0)) {
        reportFinishFailure(
            failure(QStringLiteral("The recording did not contain any video frames.")));
        co_return;
    }

    if (m_selfCheckMode) {
        co_return;
    }

    SaveLocationRequest request;
    request.title = QStringLiteral("Name your recording");
    request.message = QStringLiteral("Choose a name and location for your video.");
    request.proposedName = proposedName();
    request.folder = UnfinishedRecordings::moviesFolder();
    request.nameFilter = QStringLiteral("MPEG-4 movie (*.mp4)");
    request.defaultSuffix = QStringLiteral("mp4");
    std::optional<QString> target;
    {
        std::optional<Error> failed;
        try {
            target = co_await m_savePrompt(request);
        } catch (...) {
            failed = Error::from(std::current_exception());
        }
        if (failed) {
            reportFinishFailure(*failed);
            co_return;
        }
    }

    if (!target || target->isEmpty()) {
        setLastSaved(movie);
        setError(QStringLiteral("Recording kept in ") + UnfinishedRecordings::folderForPeople() +
                 QStringLiteral(". Use Show in Folder below to rename it later."));
        co_return;
    }

    const QString destination = *target;
    {
        std::optional<Error> failed;
        // Named, not a temporary of the co_await: g++ 12 destroys a capturing
        // lambda temporary there twice.
        auto copy = [movie, destination] { RecordingFileSave::save(movie, destination); };
        try {
            co_await inBackground(copy);
        } catch (...) {
            failed = Error::from(std::current_exception());
        }
        if (failed) {
            reportFinishFailure(*failed);
            co_return;
        }
    }
    setLastSaved(destination);
    resetAfterSave();
    // Only ever a working folder, and never the one the movie now lives in.
    if (UnfinishedRecordings::contains(UnfinishedRecordings::folder(), directory) &&
        !UnfinishedRecordings::contains(directory, destination)) {
        QDir(directory).removeRecursively();
    }
}

void Recorder::reportFinishFailure(const Error& error) {
    setError(error.description() + QStringLiteral(" Original files are kept in ") + *m_directory +
             QStringLiteral("."));
    setLastSaved(*m_directory);
}

void Recorder::endFinishing() {
    setBusy(false);
    m_streamConfiguration.reset();
    m_stream.reset();
    setChangingControls(false);
    m_movieWriter.reset();
    releaseCameraCapture();
    setElapsed(QStringLiteral("00:00"));
    m_recordedCamera = false;
}

} // namespace quillet
