#pragma once

#include "app/Recorder.h"
#include "capture/CapturePlatform.h"

#include <QList>
#include <QObject>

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
    std::vector<CaptureDevice> microphoneList;
    std::vector<CaptureDevice> cameraList;
    QStringList privacyPanes;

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
    std::shared_ptr<MediaServices> mediaServices() override { return nullptr; }
    Task<bool> requestAccess(MediaType) override { co_return true; }
    std::vector<CaptureDevice> microphones() override { return microphoneList; }
    std::vector<CaptureDevice> cameras() override { return cameraList; }
    bool supportsDrawingTools() override { return true; }
    void openPrivacyPane(const QString& anchor) override { privacyPanes.append(anchor); }

private:
    QuietPicker m_picker;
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
    using Recorder::setRecording;
    using Recorder::setStatus;

    int starts = 0;
    int stops = 0;
    int previews = 0;
    QList<CaptureInput> toggles;

    Q_INVOKABLE void startTask() { ++starts; }
    Q_INVOKABLE void stopTask() { ++stops; }
    Q_INVOKABLE void toggleInputTask(quillet::CaptureInput input) { toggles.append(input); }
    Q_INVOKABLE void updatePreviewTask() { ++previews; }
};

} // namespace quillet::test
