#include "RecordingFinisher.h"

#include "CameraController.h"
#include "Recorder.h"
#include "Recording.h"
#include "annotations/AnnotationDocument.h"
#include "base/Attempt.h"
#include "base/Awaitables.h"
#include "base/PlainFile.h"
#include "camera/CameraExport.h"
#include "camera/RecordingFileSave.h"
#include "camera/RecordingManifest.h"
#include "camera/UnfinishedRecordings.h"
#include "capture/CapturePlatform.h"
#include "capture/StreamMovieWriter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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
                ? QCoreApplication::translate(
                      "RecordingFinisher", "“%1” is not a folder of its own, so it was not read.")
                      .arg(folder)
                : QCoreApplication::translate("RecordingFinisher", "There is no folder “%1”.")
                      .arg(folder));
    }
    if (!present(UnfinishedRecordings::screenMovie(folder))) {
        throw Recorder::failure(
            QCoreApplication::translate("RecordingFinisher", "There is no screen movie in “%1”.")
                .arg(folder));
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
        throw Recorder::failure(QCoreApplication::translate(
            "RecordingFinisher", "The recording's details are missing, so its camera "
                                 "and drawings cannot be put into the movie."));
    }
    if (contents.manifest && !contents.manifest->display && present(drawings)) {
        contents.drawings = AnnotationDocument::read(drawings, progress);
    }
    return contents;
}

QString folderRemoved() {
    return QCoreApplication::translate(
        "RecordingFinisher",
        "The recording's folder was removed, so the recording could not be kept.");
}

} // namespace

RecordingFinisher::RecordingFinisher(Recorder& recorder, CapturePlatform& platform)
    : QObject(&recorder)
    , m_recorder(recorder)
    , m_platform(platform)
    , m_savePrompt(askWithFileDialog) {}

RecordingFinisher::~RecordingFinisher() {
    m_exportStop.request_stop();
}

Task<void> RecordingFinisher::finish(Recording& recording) {
    // The screen movie completes at the stop.
    if (auto writer = recording.movieWriter) {
        const std::optional<Error> failed =
            co_await failureOf(writer->finish(*recording.recordingStopHostTime));
        // Frames the machine was too busy to keep go in the log (standard
        // error, which the session keeps).
        if (const QString lost = recording.frameLoss.summary(); !lost.isEmpty()) {
            std::fprintf(stderr, "quillet: %s\n", qPrintable(lost));
        }
        if (failed) {
            reportFailure(recording, *failed);
            co_return;
        }
    }

    // Its folder went away while it recorded: there is nothing to save.
    if (recording.folderLost) {
        reportFailure(recording, Recorder::failure(folderRemoved()));
        co_return;
    }

    // Its details as they end, for a finish done later from the folder.
    m_recorder.writeManifest();

    // The session is ending: the complete screen movie and the raw files
    // stay in the working folder for later.
    if (m_recorder.sessionEnding()) {
        m_recorder.setLastSaved(*recording.directory);
        co_return;
    }
    co_await save(recording);
}

bool RecordingFinisher::needsComposite(const Recording& recording) {
    const AnnotationTimeline& drawings = recording.annotationTimeline;
    // A camera whose only clips were left out has nothing to add.
    const bool camera =
        recording.recordedCamera &&
        (!recording.cameraClips.empty() || recording.cameraError || !recording.cameraClipLeftOut);
    return !recording.recordingDisplay &&
           (camera || !drawings.marks.empty() || !drawings.pointers.empty());
}

SaveLocationRequest RecordingFinisher::saveRequest(const Recording& recording) {
    SaveLocationRequest request;
    request.title = QCoreApplication::translate("RecordingFinisher", "Name your recording");
    request.message = QCoreApplication::translate("RecordingFinisher",
                                                  "Choose a name and location for your video.");
    request.proposedName = proposedName(
        recording.startedAt.isValid() ? recording.startedAt : QDateTime::currentDateTime());
    request.folder = UnfinishedRecordings::moviesFolder();
    request.nameFilter = QCoreApplication::translate("RecordingFinisher", "MPEG-4 movie (*.mp4)");
    request.defaultSuffix = QStringLiteral("mp4");
    return request;
}

Task<void> RecordingFinisher::save(Recording& recording) {
    const QString directory = *recording.directory;

    // A window's camera and drawings are composited into the movie.
    QString movie = UnfinishedRecordings::screenMovie(directory);
    if (needsComposite(recording)) {
        if (recording.cameraError) {
            reportFailure(recording, *recording.cameraError);
            co_return;
        }
        m_recorder.setStatus(
            QCoreApplication::translate("RecordingFinisher", "Finishing your video…"));
        const QString composed = UnfinishedRecordings::compositedMovie(directory);
        m_recorder.setProgress(0);
        QPointer<Recorder> recorder = &m_recorder;
        auto progress = [recorder](double fraction) {
            if (recorder && recorder->busy()) {
                recorder->setProgress(fraction);
                recorder->setStatus(
                    QCoreApplication::translate("RecordingFinisher", "Finishing your video… %1%")
                        .arg(int(std::floor(fraction * 100))));
            }
        };
        const std::optional<Error> failed = co_await failureOf(CameraExport::exportMovie(
            m_platform.mediaServices(), movie, composed, recording.placements, recording.fps,
            recording.annotationTimeline, recording.cameraClips, progress,
            m_exportStop.get_token()));
        m_recorder.setProgress(-1);
        if (failed) {
            reportFailure(recording, *failed);
            co_return;
        }
        movie = composed;
    }

    // The movie to save has frames.
    const Attempt<double> duration = co_await attempt(m_platform.loadDuration(movie));
    if (duration.error) {
        reportFailure(recording, *duration.error);
        co_return;
    }
    if (!std::isfinite(*duration.value) || !(*duration.value > 0)) {
        reportFailure(recording,
                      Recorder::failure(QCoreApplication::translate(
                          "RecordingFinisher", "The recording did not contain any video frames.")));
        co_return;
    }

    // A self-check keeps the recording in its folder, unnamed.
    if (m_selfCheckMode) {
        co_return;
    }

    // The name and place, and what to make of the movie.
    const Attempt<std::optional<FinishAnswer>> answer = co_await attempt(ask(recording, movie));
    if (answer.error) {
        reportFailure(recording, *answer.error);
        co_return;
    }

    // Cancelled, or kept for later: the movie stays in the working folder.
    if (!*answer.value || (*answer.value)->destination.isEmpty()) {
        m_recorder.setLastSaved(movie);
        // The user's own choice, no failure: the recording waits for them.
        QString kept =
            QCoreApplication::translate("RecordingFinisher",
                                        "Recording kept in %1. Use Finish… to name and save it.")
                .arg(UnfinishedRecordings::folderForPeople());
        for (const QString& note : notes(recording)) {
            kept += QLatin1Char(' ') + note;
        }
        m_recorder.setNotice(kept, directory);
        co_return;
    }

    // The whole MP4 is copied to the chosen place as it is; anything else is
    // made there. Then the working folder goes.
    const FinishAnswer& chosen = **answer.value;
    const QString destination = chosen.destination;
    const bool asItIs = chosen.choice.format == FinishFormat::mp4 && !chosen.choice.trim &&
                        !chosen.choice.showsInput();
    if (asItIs) {
        auto copy = [movie, destination] { RecordingFileSave::save(movie, destination); };
        if (auto failed = co_await failureOf(inBackground(copy))) {
            reportFailure(recording, *failed);
            co_return;
        }
    } else if (auto failed = co_await failureOf(exportChoice(movie, chosen))) {
        reportFailure(recording, *failed);
        co_return;
    }
    m_recorder.setLastSaved(destination);
    m_recorder.resetAfterSave();
    // Why the recording ended early, and what was left out of the saved
    // movie, are still told.
    if (const QStringList told = notes(recording); !told.isEmpty()) {
        m_recorder.setError(told.join(QLatin1Char(' ')));
    }
    emit m_recorder.recordingSaved(destination);
    // Only ever a working folder, and never the one the movie now lives in.
    if (UnfinishedRecordings::contains(UnfinishedRecordings::folder(), directory) &&
        !UnfinishedRecordings::contains(directory, destination)) {
        QDir(directory).removeRecursively();
    }
}

Task<std::optional<FinishAnswer>> RecordingFinisher::ask(const Recording& recording,
                                                         const QString& movie) {
    const std::shared_ptr<MovieFinishing> finishing = m_platform.movieFinishing();
    if (finishing && m_finishPrompt.ask && (!m_finishPrompt.wanted || m_finishPrompt.wanted())) {
        FinishRequest request;
        request.movie = movie;
        request.finishing = finishing;
        request.proposedName = QFileInfo(saveRequest(recording).proposedName).completeBaseName();
        request.folder = UnfinishedRecordings::moviesFolder();
        request.fps = recording.fps;
        request.recorded = recording.captureRect.toAlignedRect();
        // A recording made before its input was kept has none.
        if (const QString input = UnfinishedRecordings::inputRecord(*recording.directory);
            QFileInfo(input).isFile()) {
            request.input = input;
        }
        co_return co_await m_finishPrompt.ask(std::move(request));
    }
    const std::optional<QString> target = co_await m_savePrompt(saveRequest(recording));
    if (!target || target->isEmpty()) {
        co_return std::nullopt;
    }
    co_return FinishAnswer{FinishChoice{}, *target};
}

Task<void> RecordingFinisher::exportChoice(const QString& movie, const FinishAnswer& answer) {
    m_recorder.setStatus(QCoreApplication::translate("RecordingFinisher", "Finishing your video…"));
    m_recorder.setProgress(0);
    QPointer<Recorder> recorder = &m_recorder;
    auto progress = [recorder](double fraction) {
        postToMain([recorder, fraction] {
            if (recorder && recorder->busy()) {
                recorder->setProgress(fraction);
                recorder->setStatus(
                    QCoreApplication::translate("RecordingFinisher", "Finishing your video… %1%")
                        .arg(int(std::floor(fraction * 100))));
            }
        });
    };
    const std::shared_ptr<MovieFinishing> finishing = m_platform.movieFinishing();
    auto write = [finishing, movie, answer, progress, stop = m_exportStop.get_token()] {
        const std::unique_ptr<FinishedMovie> finished = finishing->openMovie(movie);
        finished->setInputOverlays(answer.overlays);
        finished->save(answer.choice, answer.destination, progress, stop);
        // Made as any file of the user's is, as the copied MP4 is.
        RecordingFileSave::giveUsersMode(answer.destination);
    };
    const std::optional<Error> failed = co_await failureOf(inBackground(write));
    m_recorder.setProgress(-1);
    if (failed) {
        throw *failed;
    }
}

QString RecordingFinisher::proposedName(const QDateTime& started) {
    // Dots between the hours, minutes and seconds: a colon is not allowed in
    // a file name everywhere the movie may be copied to. The same in every
    // language, so that scripts sorting or matching the names keep working.
    return QStringLiteral("Recording ") +
           started.toLocalTime().toString(QStringLiteral("yyyy-MM-dd 'at' HH.mm.ss")) +
           QStringLiteral(".mp4");
}

Task<void> RecordingFinisher::finishFromFolder(Recording& recording) {
    const QString folder = *recording.directory;
    // What the folder holds, read off the main thread with the panel telling
    // how far: its details, its drawings; then its movie made whole.
    const QPointer<Recorder> recorder = &m_recorder;
    auto progress = [recorder](double fraction) {
        postToMain([recorder, fraction] {
            if (recorder && recorder->busy()) {
                recorder->setProgress(fraction);
                recorder->setStatus(
                    QCoreApplication::translate("RecordingFinisher",
                                                "Reading the recording's drawings… %1%")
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
    m_recorder.setProgress(-1);
    m_recorder.setStatus(QCoreApplication::translate("RecordingFinisher", "Finishing recording…"));
    if (unreadable) {
        reportFailure(recording, *unreadable);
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
        reportFailure(recording, *failed);
        co_return;
    }
    co_await save(recording);
}

QStringList RecordingFinisher::notes(const Recording& recording) {
    QStringList told;
    if (!recording.endReason.isEmpty()) {
        told << recording.endReason;
    }
    if (recording.cameraClipLeftOut) {
        told << CameraController::clipLeftOutText();
    }
    if (recording.manifestFailure) {
        told << recording.manifestFailure->description();
    }
    return told;
}

void RecordingFinisher::reportFailure(const Recording& recording, const Error& error) {
    const QString directory = recording.directory ? *recording.directory : QString();
    // A folder that is gone keeps nothing, and is not named as if it did.
    if (!directory.isEmpty() && (recording.folderLost || !present(directory))) {
        m_recorder.setError(folderRemoved());
        m_recorder.setLastSaved(QString());
        return;
    }
    // Some failures carry no sentence of their own (the compositor's codes);
    // the message then says at least which failure it was.
    const QString description =
        error.description().isEmpty()
            ? QCoreApplication::translate("RecordingFinisher",
                                          "The operation couldn’t be completed. (%1 error %2.)")
                  .arg(error.domain())
                  .arg(error.code())
            : error.description();
    m_recorder.setError(
        description + QLatin1Char(' ') +
        QCoreApplication::translate("RecordingFinisher", "Original files are kept in %1.")
            .arg(directory));
    m_recorder.setLastSaved(directory);
}

} // namespace quillet
