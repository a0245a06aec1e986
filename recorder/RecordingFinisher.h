#pragma once

#include "FinishPrompt.h"
#include "SaveLocationPrompt.h"
#include "base/Task.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <stop_token>

namespace quillet {

class CapturePlatform;
class Error;
class Recorder;
class Recording;

// From a stopped capture to a named movie, keeping every raw file until the
// movie is safely saved: the screen movie completes, a window's camera and
// drawings are composited into it, the save dialog asks for a name, the
// movie is copied there in the background and the working folder goes. A
// recording left in its folder is finished the same way from what the folder
// holds. It reports into the recorder's properties (status, progress, error,
// notice, lastSaved); the recorder's state (busy, the live parts) stays the
// recorder's. Made by the recorder and living as long as it; main thread
// only (the export, the reading of a folder and the copy run off it and are
// awaited).
class RecordingFinisher : public QObject {
    Q_OBJECT
public:
    RecordingFinisher(Recorder& recorder, CapturePlatform& platform);
    // Ends an export under way (Quillet quits).
    ~RecordingFinisher() override;

    // How the finished movie's name and place are asked for; the file dialog
    // unless replaced.
    void setSaveLocationPrompt(SaveLocationPrompt prompt) { m_savePrompt = std::move(prompt); }
    // The finish window, used instead of the save dialog where the platform
    // can finish movies and the prompt wants it; none unless set.
    void setFinishPrompt(FinishPrompt prompt) { m_finishPrompt = std::move(prompt); }
    // Set when a self-check launch mode runs: the finished recording is then
    // kept in its working folder without asking for a name.
    void setSelfCheckMode(bool on) { m_selfCheckMode = on; }
    bool selfCheckMode() const { return m_selfCheckMode; }

    // A recording whose capture has stopped and whose live parts are closed:
    // its screen movie completes at the stop, and unless the session is
    // ending it is composited where it needs it, named and saved.
    Task<void> finish(Recording& recording);
    // A recording from its working folder, as Stop would have finished it:
    // its movie made whole, composited where it needs it, named and saved.
    Task<void> finishFromFolder(Recording& recording);
    // An export under way stops and removes what it had written.
    void stopExport() { m_exportStop.request_stop(); }

    // The name the save dialog proposes for a recording that began at
    // `started`: "Recording 2026-12-30 at 20.32.03.mp4", in local time.
    static QString proposedName(const QDateTime& started);

private:
    Task<void> save(Recording& recording);
    // The file and its making, from the finish window or the save dialog;
    // empty when the recording is kept for later, an error when asking failed.
    Task<std::optional<FinishAnswer>> ask(const Recording& recording, const QString& movie);
    // Writes the chosen file through the platform's finishing, telling how far.
    Task<void> exportChoice(const QString& movie, const FinishAnswer& answer);
    // Whether a window's camera or drawings go into the movie.
    static bool needsComposite(const Recording& recording);
    // What the save dialog shows for the recording.
    static SaveLocationRequest saveRequest(const Recording& recording);
    // The failure, and where the raw files are kept, in the recorder's error.
    void reportFailure(const Recording& recording, const Error& error);
    // What a finished recording still tells beside its movie: a clip left
    // out, details that were not kept.
    static QStringList notes(const Recording& recording);

    Recorder& m_recorder;
    CapturePlatform& m_platform;
    SaveLocationPrompt m_savePrompt;
    FinishPrompt m_finishPrompt;
    bool m_selfCheckMode = false;
    std::stop_source m_exportStop;
};

} // namespace quillet
