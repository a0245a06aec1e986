#pragma once

#include "CaptureInput.h"
#include "FinishPrompt.h"
#include "Recording.h"
#include "RecordingCountdown.h"
#include "RecordingIndicator.h"
#include "SaveLocationPrompt.h"
#include "base/Error.h"
#include "base/Task.h"
#include "capture/CaptureDevice.h"
#include "capture/ContentFilter.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace quillet {

class CameraController;
class CapturePlatform;
class CaptureStream;
class DesktopShell;
class DeviceList;
class PresentationSession;
class RecordingFinisher;
class StreamMovieWriter;
class UnfinishedList;

// The one controller of a recording. The panel, the tray icon and the
// recording indicator observe its properties and call start(), stop() and
// toggleInput(). It keeps the state machine (idle, picking, recording,
// finishing) and the capture set-up, and wires the parts that do the rest:
// the camera controller, the finisher, the device lists and the unfinished
// recordings. What lives for one recording is in its Recording; the recorder
// lives as long as the application. Main thread only: every platform
// callback is handed to the main thread before it touches anything.
class Recorder : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool captureDisplay READ captureDisplay WRITE setCaptureDisplay NOTIFY
                   captureDisplayChanged)
    // An area of a display rather than the whole of it (captureDisplay is
    // then true as well).
    Q_PROPERTY(bool captureArea READ captureArea WRITE setCaptureArea NOTIFY captureAreaChanged)
    // The running recording is paused: nothing is recorded, the time is held.
    Q_PROPERTY(bool paused READ paused NOTIFY pausedChanged)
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
    bool captureArea() const { return m_captureArea; }
    bool paused() const { return m_paused; }
    // The countdown after the picker's answer is running.
    bool countingDown() const { return m_countdown != nullptr; }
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
    void setCaptureArea(bool v);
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
    // Cuts what follows out of the movie, every track alike, until resume();
    // nothing while not recording, or already paused (or not). A window's
    // camera clip ends at the pause and the next begins at the resume.
    Task<void> pause();
    Task<void> resume();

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
    Q_INVOKABLE void pauseTask();
    Q_INVOKABLE void resumeTask();
    Q_INVOKABLE void togglePauseTask();

    void resetAfterSave();
    Q_INVOKABLE void openPrivacy(const QString& anchor);
    static Error failure(const QString& message);

    // How the recording indicator is made; set once by the application.
    using IndicatorFactory = std::function<std::unique_ptr<RecordingIndicator>(Recorder&)>;
    void setIndicatorFactory(IndicatorFactory factory) { m_indicatorFactory = std::move(factory); }
    // How the countdown over what will be recorded (global points) is made;
    // none, or a factory answering none, starts at once. Set once by the
    // application.
    using CountdownFactory = std::function<std::unique_ptr<RecordingCountdown>(QRect over)>;
    void setCountdownFactory(CountdownFactory factory) { m_countdownFactory = std::move(factory); }
    // How the finished movie's name and place are asked for; the file dialog
    // unless replaced.
    void setSaveLocationPrompt(SaveLocationPrompt prompt);
    // The finish window, asked instead of the save dialog when it is wanted.
    void setFinishPrompt(FinishPrompt prompt);
    // The desktop shell the camera bubble's window is kept on every desktop
    // with; without one it is an ordinary window. Set once by the application.
    void setDesktopShell(DesktopShell* shell);
    // What the camera bubble must not cover where it places itself (the
    // panel while shown, the tray's edge), in global coordinates; asked
    // whenever a bubble is made. Set once by the application.
    using BubbleObstacles = std::function<std::vector<QRect>()>;
    void setBubbleObstacles(BubbleObstacles obstacles);
    // The obstacles changed: a bubble at its own place that they now cover
    // moves to a free corner.
    void moveBubbleOffObstacles();
    // Set when a self-check launch mode runs: the finished recording is then
    // kept in its working folder without asking for a name.
    void setSelfCheckMode(bool on);

    QVariantList mics() const;
    QVariantList cameras() const;
    QString systemAudioUnavailable() const;
    QString microphoneUnavailable() const;
    QString cameraUnavailable() const;
    // What a recording with the inputs that are on now would lack, and how
    // to record without it; empty when nothing is missing.
    QString missingInputs() const;
    QVariantList unfinished() const;
    // Reads the unfinished folder again (off the main thread).
    Q_INVOKABLE void refreshUnfinished();
    // Finishes a recording from its working folder as Stop would have: its
    // movie made whole, composited where it needs it, then named and saved.
    Task<void> finishUnfinished(QString folder);
    Q_INVOKABLE void finishUnfinishedTask(const QString& folder);

    // The picker is open for this recording's start.
    bool pickerPending() const { return m_pickerPending; }
    // What the current recording is made of, until the next capture begins;
    // null before the first.
    const Recording* currentRecording() const { return m_current.get(); }
    PresentationSession& presenter() { return *m_presenter; }

    // "mm:ss" with uncapped minutes.
    static QString elapsedText(int64_t seconds);

    // The parts the recorder wires.
    CameraController& cameraController() const { return *m_cameraController; }
    RecordingFinisher& finisher() const { return *m_finisher; }
    DeviceList& devices() const { return *m_devices; }
    UnfinishedList& unfinishedList() const { return *m_unfinishedList; }

signals:
    void captureDisplayChanged();
    void captureAreaChanged();
    void pausedChanged();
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
    void setProgress(double v);

    CapturePlatform& m_platform;
    IndicatorFactory m_indicatorFactory;

private:
    // The parts report into the recorder's properties and the current
    // recording.
    friend class CameraController;
    friend class RecordingFinisher;
    struct StreamRelay;

    // The countdown over `over`; false when it was cancelled.
    Task<bool> countDown(QRect over);
    // Tells the stream to read the screen, or not, while paused.
    Task<void> pauseStream(bool paused);
    void setPaused(bool v);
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

    // Finishing: the live parts close, then the finisher takes over.
    Task<void> finish();
    // Keeps what a later finish from the folder needs beside its files.
    void writeManifest();
    // On every way out of a finish.
    void endFinishing();

    void refreshDevices();

    // The clicks and keys are kept from the first frame on.
    void startInput();
    void startPresentationIfReady();
    void closeIndicator();
    void tick();
    // The working folder going away while recording stops the recording.
    void watchWorkingFolder(Recording& recording);
    Task<void> workingFolderLost(QPointer<Recording> recording);
    void orderOutKeyWindow();

    bool m_captureDisplay = true;
    bool m_captureArea = false;
    bool m_paused = false;
    QString m_statusBeforePause;
    // The last area recorded, offered again by the next area pick.
    std::optional<QRectF> m_lastArea;
    CountdownFactory m_countdownFactory;
    std::unique_ptr<RecordingCountdown> m_countdown;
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
    QString m_status = QCoreApplication::translate("Recorder", "Preparing…");
    QString m_error;
    QString m_elapsed = QStringLiteral("00:00");
    QString m_lastSaved;
    QString m_notice;
    QString m_keptFolder;
    double m_progress = -1;

    std::unique_ptr<PresentationSession> m_presenter;
    bool m_pickerPending = false;
    // The current recording: made when a capture begins, kept after it ended
    // until the next one begins.
    std::unique_ptr<Recording> m_current;
    QTimer m_timer;
    bool m_sessionEnding = false;
    // Made on the main thread, copied by callbacks on other threads.
    QPointer<Recorder> m_self;

    // The parts; they go before the current recording, as the camera
    // session always has.
    std::unique_ptr<CameraController> m_cameraController;
    // Where the clicks and keys of a recording are heard; none: nowhere.
    DesktopShell* m_shell = nullptr;
    std::unique_ptr<RecordingFinisher> m_finisher;
    std::unique_ptr<DeviceList> m_devices;
    std::unique_ptr<UnfinishedList> m_unfinishedList;
};

} // namespace quillet
