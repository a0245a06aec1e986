#pragma once

#include "app/Recorder.h"
#include "capture/CapturePlatform.h"

#include <QList>
#include <QObject>
#include <atomic>
#include <functional>
#include <mutex>

namespace quillet::test {

// The least a Recorder needs to exist; the view tests drive its state
// directly, so nothing here is ever asked to capture.
class QuietPicker : public ContentPicker {
public:
    void addObserver(PickerObserver*) override {}
    void removeObserver(PickerObserver*) override {}
    void setDefaultConfiguration(const PickerConfiguration&) override {}
    void setActive(bool active) override { m_active = active; }
    bool isActive() const override { return m_active; }
    void present(PickerMode) override {}

private:
    bool m_active = false;
};

class QuietPlatform : public CapturePlatform {
public:
    QStringList privacyPanes;
    // Set for a desktop that can never have the drawing tools (Wayland).
    QString drawingToolsReason;
    // Set for a desktop that hides a window's place (Wayland).
    QString windowLimit;

    // The lists the recorder reads (on its own thread); a change is told to
    // the device watch.
    void setMicrophones(std::vector<CaptureDevice> list) {
        {
            std::lock_guard lock(m_mutex);
            m_microphones = std::move(list);
        }
        if (m_changed) {
            m_changed();
        }
    }
    // One camera unless set otherwise.
    void setCameras(std::vector<CaptureDevice> list) {
        {
            std::lock_guard lock(m_mutex);
            m_cameras = std::move(list);
        }
        if (m_changed) {
            m_changed();
        }
    }
    void setSoundServer(bool running) {
        m_soundServer = running;
        if (m_changed) {
            m_changed();
        }
    }

    ContentPicker& picker() override { return m_picker; }
    ContentFilter displayFilter(const CaptureDisplay&) override { return {}; }
    std::unique_ptr<CaptureStream> makeStream(const ContentFilter&, const StreamConfiguration&,
                                              StreamDelegate*) override {
        throw Recorder::failure(QStringLiteral("No capture in interface tests."));
    }
    std::unique_ptr<MovieFileWriter> makeMovieFileWriter(const QString&) override {
        throw Recorder::failure(QStringLiteral("No capture in interface tests."));
    }
    Task<double> loadDuration(const QString&) override { co_return 0.0; }
    Task<void> completeInterruptedMovie(const QString&) override { co_return; }
    std::shared_ptr<MediaServices> mediaServices() override { return nullptr; }
    Task<bool> requestAccess(MediaType) override { co_return true; }
    std::vector<CaptureDevice> microphones() override {
        std::lock_guard lock(m_mutex);
        return m_microphones;
    }
    std::vector<CaptureDevice> cameras() override {
        std::lock_guard lock(m_mutex);
        return m_cameras;
    }
    bool soundServerRunning() override { return m_soundServer; }
    std::unique_ptr<DeviceWatch> watchDevices(std::function<void()> changed) override {
        m_changed = std::move(changed);
        return std::make_unique<DeviceWatch>();
    }
    std::optional<CaptureDevice> defaultCamera() override {
        std::lock_guard lock(m_mutex);
        return m_cameras.empty() ? std::nullopt : std::optional(m_cameras.front());
    }
    std::unique_ptr<CameraSession> makeCameraSession(const CaptureDevice&) override {
        throw Recorder::failure(QStringLiteral("No capture in interface tests."));
    }
    bool supportsDrawingTools() override { return drawingToolsReason.isEmpty(); }
    QString drawingToolsUnavailableReason() override { return drawingToolsReason; }
    QString windowRecordingLimit() override { return windowLimit; }
    bool openPrivacyPane(const QString& anchor) override {
        privacyPanes.append(anchor);
        return false;
    }

private:
    QuietPicker m_picker;
    std::mutex m_mutex;
    std::vector<CaptureDevice> m_microphones;
    std::vector<CaptureDevice> m_cameras{
        {QStringLiteral("usb-desk"), QStringLiteral("Desk camera")}};
    std::atomic<bool> m_soundServer = true;
    std::function<void()> m_changed;
};

// A real Recorder whose state the test sets, and which counts what the views
// ask of it: QML finds these invokables before the recorder's own.
class DrivenRecorder : public Recorder {
    Q_OBJECT
public:
    explicit DrivenRecorder(CapturePlatform& platform)
        : Recorder(platform) {}

    using Recorder::setBusy;
    using Recorder::setChangingControls;
    using Recorder::setElapsed;
    using Recorder::setError;
    using Recorder::setLastSaved;
    using Recorder::setNotice;
    using Recorder::setProgress;
    using Recorder::setRecording;
    using Recorder::setStatus;
    using Recorder::setUnfinished;

    int starts = 0;
    int stops = 0;
    int previews = 0;
    QList<CaptureInput> toggles;

    Q_INVOKABLE void startTask() { ++starts; }
    Q_INVOKABLE void stopTask() { ++stops; }
    Q_INVOKABLE void toggleInputTask(quillet::CaptureInput input) { toggles.append(input); }
    Q_INVOKABLE void updatePreviewTask() { ++previews; }
    Q_INVOKABLE void finishUnfinishedTask(const QString& folder) { finishes.append(folder); }
    QStringList finishes;
};

} // namespace quillet::test
