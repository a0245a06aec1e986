#pragma once

#include "CaptureInput.h"
#include "Recording.h"
#include "RecordingIndicator.h"
#include "SaveLocationPrompt.h"
#include "base/Error.h"
#include "base/Task.h"
#include "capture/CaptureDevice.h"
#include "capture/ContentFilter.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <QVariantList>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace quillet {

class CameraPanel;
class CameraSession;
class CapturePlatform;
class CaptureStream;
class DesktopShell;
class PresentationSession;
class StreamMovieWriter;

// The one controller of a recording. The panel, the tray icon and the
// recording indicator observe its properties and call start(), stop() and
// toggleInput(). What lives for one recording is in its Recording; the
// recorder lives as long as the application. Main thread only: every
// platform callback is handed to the main thread before it touches anything.
class Recorder : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool captureDisplay READ captureDisplay WRITE setCaptureDisplay NOTIFY
                   captureDisplayChanged)
    Q_PROPERTY(bool changingControls READ changingControls NOTIFY changingControlsChanged)
    Q_PROPERTY(bool presentation READ presentation WRITE setPresentation NOTIFY presentationChanged)
    // Why the drawing tools cannot be had on this desktop; empty where they can.
    Q_PROPERTY(QString drawingToolsUnavailable READ drawingToolsUnavailable CONSTANT)
    // What a window recording cannot do on this desktop; empty where nothing.
    Q_PROPERTY(QString windowRecordingLimit READ windowRecordingLimit CONSTANT)
    Q_PROPERTY(bool systemAudio READ systemAudio WRITE setSystemAudio NOTIFY systemAudioChanged)
    Q_PROPERTY(bool microphone READ microphone WRITE setMicrophone NOTIFY microphoneChanged)
    Q_PROPERTY(bool camera READ camera WRITE setCamera NOTIFY cameraChanged)
    Q_PROPERTY(bool cursor READ cursor WRITE setCursor NOTIFY cursorChanged)
    Q_PROPERTY(int fps READ fps WRITE setFps NOTIFY fpsChanged)
    Q_PROPERTY(QString micID READ micID WRITE setMicID NOTIFY micIDChanged)
    Q_PROPERTY(QString cameraID READ cameraID WRITE setCameraID NOTIFY cameraIDChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool recording READ recording NOTIFY recordingChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    // Empty (null) means no error.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(QString elapsed READ elapsed NOTIFY elapsedChanged)
    // What happened that is no failure, in a sentence: a save that was
    // cancelled, a setting the desktop does not have. Empty means none.
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
    // The working folder of the recording the notice keeps, which Finish…
    // finishes; empty when the notice keeps none.
    Q_PROPERTY(QString keptFolder READ keptFolder NOTIFY noticeChanged)
    // What the recording indicator says beside the time; empty for nothing.
    Q_PROPERTY(QString warning READ warning NOTIFY warningChanged)
    // A file path; empty means none.
    Q_PROPERTY(QString lastSaved READ lastSaved NOTIFY lastSavedChanged)
    // How far compositing the finished movie has got, 0 to 1; below 0 while
    // nothing is composited.
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    // Each entry: {"id": unique id, "name": localized name}. Read off the main
    // thread and kept current as devices come and go.
    Q_PROPERTY(QVariantList mics READ mics NOTIFY devicesChanged)
    Q_PROPERTY(QVariantList cameras READ cameras NOTIFY devicesChanged)
    // Why an input cannot be recorded now, as the devices were last read
    // ("No camera is connected."); empty where it can.
    Q_PROPERTY(QString systemAudioUnavailable READ systemAudioUnavailable NOTIFY devicesChanged)
    Q_PROPERTY(QString microphoneUnavailable READ microphoneUnavailable NOTIFY devicesChanged)
    Q_PROPERTY(QString cameraUnavailable READ cameraUnavailable NOTIFY devicesChanged)
    // Recordings left in the unfinished folder by a killed Quillet or an
    // ended session (or a cancelled save), newest first; each entry:
    // {"folder", "date", "length"}.
    Q_PROPERTY(QVariantList unfinished READ unfinished NOTIFY unfinishedChanged)

public:
    explicit Recorder(CapturePlatform& platform, QObject* parent = nullptr);
    ~Recorder() override;

    bool captureDisplay() const { return m_captureDisplay; }
    bool changingControls() const { return m_changingControls; }
    bool presentation() const { return m_presentation; }
    QString drawingToolsUnavailable() const;
    QString windowRecordingLimit() const;
    bool systemAudio() const { return m_systemAudio; }
    bool microphone() const { return m_microphone; }
    bool camera() const { return m_camera; }
    bool cursor() const { return m_cursor; }
    int fps() const { return m_fps; }
    QString micID() const { return m_micID; }
    QString cameraID() const { return m_cameraID; }
    bool busy() const { return m_busy; }
    bool recording() const { return m_recording; }
    QString status() const { return m_status; }
    QString error() const { return m_error; }
    QString elapsed() const { return m_elapsed; }
    QString warning() const;
    QString lastSaved() const { return m_lastSaved; }
    QString notice() const { return m_notice; }
    QString keptFolder() const { return m_keptFolder; }
    double progress() const { return m_progress; }

    void setCaptureDisplay(bool v);
    void setPresentation(bool v);
    void setSystemAudio(bool v);
    void setMicrophone(bool v);
    void setCamera(bool v);
    void setCursor(bool v);
    // Frame rates below 1 are ignored.
    void setFps(int v);
    void setMicID(const QString& v);
    void setCameraID(const QString& v);

    // The asynchronous entry points.
    Task<void> start();
    Task<void> stop();
    Task<void> toggleInput(CaptureInput input);
    Task<void> updatePreview();

    // The session is ending (a logout, SIGTERM): a running recording stops as
    // Stop does, up to its complete screen movie, and is kept in its working
    // folder; nothing is composited and no name is asked for.
    Task<void> stopForExit();
    bool sessionEnding() const { return m_sessionEnding; }

    // The same, started without waiting, for the views.
    Q_INVOKABLE void startTask();
    Q_INVOKABLE void stopTask();
    Q_INVOKABLE void toggleInputTask(quillet::CaptureInput input);
    Q_INVOKABLE void updatePreviewTask();

    void resetAfterSave();
    Q_INVOKABLE void openPrivacy(const QString& anchor);
    static Error failure(const QString& message);
    // What the user reads when a camera clip's file did not finish in time.
    static QString cameraClipLeftOutText();

    // How the recording indicator is made; set once by the application.
    using IndicatorFactory = std::function<std::unique_ptr<RecordingIndicator>(Recorder&)>;
    void setIndicatorFactory(IndicatorFactory factory) { m_indicatorFactory = std::move(factory); }
    // How the finished movie's name and place are asked for; the file dialog
    // unless replaced.
    void setSaveLocationPrompt(SaveLocationPrompt prompt) { m_savePrompt = std::move(prompt); }
    // The desktop shell the camera bubble's window is kept on every desktop
    // with; without one it is an ordinary window. Set once by the application.
    void setDesktopShell(DesktopShell* shell) { m_shell = shell; }
    // What the camera bubble must not cover where it places itself (the
    // panel while shown, the tray's edge), in global coordinates; asked
    // whenever a bubble is made. Set once by the application.
    using BubbleObstacles = std::function<std::vector<QRect>()>;
    void setBubbleObstacles(BubbleObstacles obstacles) { m_bubbleObstacles = std::move(obstacles); }
    // The obstacles changed: a bubble at its own place that they now cover
    // moves to a free corner.
    void moveBubbleOffObstacles();
    // How long the finish waits for a camera clip's file after the stop
    // before it counts the clip as left out.
    void setCameraFileTimeout(std::chrono::milliseconds timeout) { m_cameraFileTimeout = timeout; }
    // Set when a self-check launch mode runs: the finished recording is then
    // kept in its working folder without asking for a name.
    void setSelfCheckMode(bool on) { m_selfCheckMode = on; }
    bool selfCheckMode() const { return m_selfCheckMode; }

    QVariantList mics() const { return m_mics; }
    QVariantList cameras() const { return m_cameras; }
    QString systemAudioUnavailable() const;
    QString microphoneUnavailable() const;
    QString cameraUnavailable() const;
    // What a recording with the inputs that are on now would lack, and how
    // to record without it; empty when nothing is missing.
    QString missingInputs() const;
    QVariantList unfinished() const { return m_unfinished; }
    // Reads the unfinished folder again (off the main thread).
    Q_INVOKABLE void refreshUnfinished();
    // Finishes a recording from its working folder as Stop would have: its
    // movie made whole, composited where it needs it, then named and saved.
    Task<void> finishUnfinished(QString folder);
    Q_INVOKABLE void finishUnfinishedTask(const QString& folder);

    // What a recording is made of, for the self-checks and the tests: the
    // current recording's, until the next capture begins.
    bool pickerPending() const { return m_pickerPending; }
    const Recording* currentRecording() const { return m_current.get(); }
    bool captureStarted() const { return m_current && m_current->captureStarted; }
    bool finishing() const { return m_current && m_current->finishing; }
    bool recordingDisplay() const { return m_current && m_current->recordingDisplay; }
    std::optional<QString> directory() const {
        return m_current ? m_current->directory : std::nullopt;
    }
    std::optional<StreamConfiguration> streamConfiguration() const {
        return m_current ? m_current->streamConfiguration : std::nullopt;
    }
    std::optional<AnnotationClock> annotationClock() const {
        return m_current ? m_current->annotationClock : std::nullopt;
    }
    std::optional<double> recordingStopHostTime() const {
        return m_current ? m_current->recordingStopHostTime : std::nullopt;
    }
    std::optional<double> cameraClipEnd() const {
        return m_current ? m_current->cameraClipEnd : std::nullopt;
    }
    QRectF captureRect() const { return m_current ? m_current->captureRect : QRectF(); }
    bool hasStream() const { return m_current && m_current->stream; }
    bool hasMovieWriter() const { return m_current && m_current->movieWriter; }
    bool hasIndicator() const { return m_current && m_current->notch; }
    bool hasCameraSession() const { return m_session != nullptr; }
    CameraPanel* cameraPanel() const { return m_cameraPanel.get(); }
    std::vector<RecordedCameraClip> cameraClips() const {
        return m_current ? m_current->cameraClips : std::vector<RecordedCameraClip>{};
    }
    std::vector<CameraPlacement> placements() const {
        return m_current ? m_current->placements : std::vector<CameraPlacement>{};
    }
    bool recordedCamera() const { return m_current && m_current->recordedCamera; }
    std::optional<Error> cameraError() const {
        return m_current ? m_current->cameraError : std::nullopt;
    }
    // Why the last recording ended by itself, when it is told beside a
    // successful save (in `error`); empty otherwise.
    QString endReason() const { return m_current ? m_current->endReason : QString(); }
    PresentationSession& presenter() { return *m_presenter; }

    // "mm:ss" with uncapped minutes.
    static QString elapsedText(int64_t seconds);
    // The name the save dialog proposes for a recording that began at
    // `started`: "Recording 2026-12-30 at 20.32.03.mp4", in local time.
    static QString proposedName(const QDateTime& started);

signals:
    void captureDisplayChanged();
    void changingControlsChanged();
    void presentationChanged();
    void systemAudioChanged();
    void microphoneChanged();
    void cameraChanged();
    void cursorChanged();
    void fpsChanged();
    void micIDChanged();
    void cameraIDChanged();
    void busyChanged();
    void recordingChanged();
    void statusChanged();
    void errorChanged();
    void elapsedChanged();
    void warningChanged();
    void lastSavedChanged();
    void noticeChanged();
    // A finished movie was saved at `path` (after Stop or Finish…).
    void recordingSaved(const QString& path);
    void progressChanged();
    void devicesChanged();
    void unfinishedChanged();
    // The camera bubble was brought to the front, or pressed (which the
    // window manager may answer by raising it): whatever must stay above it
    // is raised again.
    void cameraBubbleRaised();

protected:
    void setChangingControls(bool v);
    void setBusy(bool v);
    void setRecording(bool v);
    void setStatus(const QString& v);
    void setError(const QString& v);
    void setElapsed(const QString& v);
    void setLastSaved(const QString& v);
    void setNotice(const QString& text, const QString& keptFolder = {});
    void setUnfinished(QVariantList v);
    void setProgress(double v);

    CapturePlatform& m_platform;
    IndicatorFactory m_indicatorFactory;

private:
    struct StreamRelay;

    // Capture set-up, from the picker's answer to a running stream.
    Task<void> beginCapture(ContentFilter filter);
    Task<void> setUpCapture(ContentFilter filter, Recording& recording);
    void failCapture(const Error& error);
    // A device input the user just switched on that cannot be had goes off
    // again, saying why.
    void inputSwitchedOn(const QString& reason, void (Recorder::*setter)(bool));
    std::shared_ptr<StreamMovieWriter> makeMovieWriter(const QString& path, int width, int height);

    // Stream and writer callbacks, on the main thread, for the recording
    // that is still the current one.
    Task<void> streamDidStop(Error error);
    void writerGeometry(QRectF rect);
    void writerStarted(double hostTime);
    void writerDropped(int64_t lost, int64_t total);
    Task<void> writerFailed(Error error);

    // Finishing.
    Task<void> finish();
    Task<void> finishRecording(Recording& recording);
    Task<void> saveRecording(Recording& recording);
    Task<void> finishInterrupted(Recording& recording);
    Task<void> readUnfinished();
    // Keeps what a later finish from the folder needs beside its files.
    void writeManifest();
    void reportFinishFailure(const Error& error);
    // What a finished recording still tells beside its movie: a clip left
    // out, details that were not kept.
    static QStringList notes(const Recording& recording);
    void endFinishing();

    // Reads the device lists again, one read at a time.
    void refreshDevices();
    Task<void> readDevices();

    void startPresentationIfReady();
    void closeIndicator();
    void tick();
    // The working folder going away while recording stops the recording.
    void watchWorkingFolder(Recording& recording);
    Task<void> workingFolderLost(QPointer<Recording> recording);
    void orderOutKeyWindow();

    // The camera: its session and bubble (idle preview or recording), and
    // the clips of a window recording.
    struct ClipRelay;
    void prepareCamera();
    void startCamera();
    void shutDownCamera(bool stopSession);
    Task<void> waitForCameraFile();
    void recordPlacement();
    bool hasCameraMovieOutput() const { return m_current && m_current->movie; }
    void stopCameraMovieOutput();
    void releaseCameraCapture();
    void cameraClipBegan(const ClipRelay* relay, double firstFrameHostTime);
    void cameraClipFinished(const ClipRelay* relay, const QString& path, std::optional<Error> error,
                            bool fileComplete);
    // The bound passed: the clip goes without its file, its writer is let
    // go off the main thread, and the recording goes on.
    void leaveOutCameraClip();
    void endCameraClip(std::optional<Error> error, std::optional<RecordedCameraClip> clip);
    void bubbleMoved(QRect frame);
    // The camera branch of the live toggles; changingControls is the
    // caller's.
    Task<void> switchCamera(QPointer<Recording> recording);
    // The media time now, or `fallback` before the first frame.
    double mediaTimeNow(double fallback) const;

    bool m_captureDisplay = true;
    bool m_changingControls = false;
    bool m_presentation = false;
    bool m_systemAudio = true;
    bool m_microphone = false;
    bool m_camera = false;
    bool m_cursor = true;
    int m_fps = 30;
    QString m_micID;
    QString m_cameraID;
    bool m_busy = false;
    bool m_recording = false;
    QString m_status = QStringLiteral("Preparing…");
    QString m_error;
    QString m_elapsed = QStringLiteral("00:00");
    QString m_lastSaved;
    QString m_notice;
    QString m_keptFolder;
    double m_progress = -1;
    // Ends an export under way when the recorder goes (Quillet quits).
    std::stop_source m_exportStop;

    std::unique_ptr<PresentationSession> m_presenter;
    bool m_pickerPending = false;
    // The current recording: made when a capture begins, kept after it ended
    // until the next one begins.
    std::unique_ptr<Recording> m_current;
    QTimer m_timer;
    // Batches the manifest writes of a bubble being dragged.
    QTimer m_manifestTimer;
    int m_previewGeneration = 0;
    std::unique_ptr<CameraSession> m_session;
    std::unique_ptr<CameraPanel> m_cameraPanel;
    QMetaObject::Connection m_moveObserver;
    QRect m_bubbleFrame;
    BubbleObstacles m_bubbleObstacles;
    DesktopShell* m_shell = nullptr;
    std::unique_ptr<DesktopShell> m_ownShell;
    std::chrono::milliseconds m_cameraFileTimeout{5000};

    SaveLocationPrompt m_savePrompt;
    bool m_selfCheckMode = false;
    bool m_sessionEnding = false;
    QVariantList m_mics;
    QVariantList m_cameras;
    // Until the first read says otherwise, a sound server is assumed.
    bool m_soundServer = true;
    bool m_devicesRead = false;
    QVariantList m_unfinished;
    bool m_readingDevices = false;
    bool m_devicesStale = false;
    // Made on the main thread, copied by callbacks on other threads.
    QPointer<Recorder> m_self;
    // Device reads block on the sound server and the devices; waited for
    // when the recorder goes, so none outlives the platform.
    QThreadPool m_deviceReads;
    std::unique_ptr<DeviceWatch> m_deviceWatch;
};

} // namespace quillet
