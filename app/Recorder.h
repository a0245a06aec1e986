#pragma once

#include "CaptureInput.h"
#include "RecordingIndicator.h"
#include "base/Error.h"
#include "base/Task.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>

namespace quillet {

class CapturePlatform;

// The one controller of a recording. The panel, the tray icon and the
// recording indicator observe its properties and call start(), stop() and
// toggleInput().
class Recorder : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool captureDisplay READ captureDisplay WRITE setCaptureDisplay NOTIFY captureDisplayChanged)
    Q_PROPERTY(bool changingControls READ changingControls NOTIFY changingControlsChanged)
    Q_PROPERTY(bool presentation READ presentation WRITE setPresentation NOTIFY presentationChanged)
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
    // A file path; empty means none.
    Q_PROPERTY(QString lastSaved READ lastSaved NOTIFY lastSavedChanged)

public:
    explicit Recorder(CapturePlatform& platform, QObject* parent = nullptr);
    ~Recorder() override;

    bool captureDisplay() const { return m_captureDisplay; }
    bool changingControls() const { return m_changingControls; }
    bool presentation() const { return m_presentation; }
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
    QString lastSaved() const { return m_lastSaved; }

    void setCaptureDisplay(bool v);
    void setPresentation(bool v);
    void setSystemAudio(bool v);
    void setMicrophone(bool v);
    void setCamera(bool v);
    void setCursor(bool v);
    void setFps(int v);
    void setMicID(const QString& v);
    void setCameraID(const QString& v);

    // The asynchronous entry points.
    Task<void> start();
    Task<void> stop();
    Task<void> toggleInput(CaptureInput input);
    Task<void> updatePreview();

    // The same, started without waiting, for the views.
    Q_INVOKABLE void startTask();
    Q_INVOKABLE void stopTask();
    Q_INVOKABLE void toggleInputTask(quillet::CaptureInput input);
    Q_INVOKABLE void updatePreviewTask();

    void resetAfterSave();
    Q_INVOKABLE void openPrivacy(const QString& anchor);
    static Error failure(const QString& message);

    // How the recording indicator is made; set once by the application.
    using IndicatorFactory = std::function<std::unique_ptr<RecordingIndicator>(Recorder&)>;
    void setIndicatorFactory(IndicatorFactory factory) { m_indicatorFactory = std::move(factory); }

    // Each entry: {"id": unique id, "name": localized name}.
    Q_INVOKABLE QVariantList mics() const;
    Q_INVOKABLE QVariantList cameras() const;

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
    void lastSavedChanged();

protected:
    void setChangingControls(bool v);
    void setBusy(bool v);
    void setRecording(bool v);
    void setStatus(const QString& v);
    void setError(const QString& v);
    void setElapsed(const QString& v);
    void setLastSaved(const QString& v);

    CapturePlatform& m_platform;
    IndicatorFactory m_indicatorFactory;

private:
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
};

} // namespace quillet
