#pragma once

// A capture platform that answers from a script, for the cases a real desktop
// cannot produce on demand: a cancelled or broken picker, a refused
// permission, a stream or a file writer that fails at a chosen step, a movie
// of a chosen duration, a camera whose clips begin and end when the test
// says.

#include "base/Continuation.h"
#include "capture/CapturePlatform.h"
#include "capture/FrameStatus.h"

#include <QRectF>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>
#include <vector>

namespace quillet::test {

class ScriptedCapturePlatform;

// The picker. Each presentation is answered by the scripted answer, from
// another thread, as the real one does; or, with no answer scripted, by the
// test calling deliver(), cancel() or fail() later.
class ScriptedPicker : public ContentPicker {
public:
    struct Cancel {};
    using Answer = std::variant<Cancel, ContentFilter, Error>;

    void answerNextWith(Answer answer) { m_next = std::move(answer); }
    void deliver(const ContentFilter& filter) { answer(filter); }
    void cancel() { answer(Cancel{}); }
    void fail(const Error& error) { answer(error); }

    int presentations() const { return m_presentations; }
    std::optional<PickerMode> presentedStyle() const { return m_style; }
    const PickerConfiguration& configuration() const { return m_configuration; }
    int observerCount() const;

    void addObserver(PickerObserver* observer) override;
    void removeObserver(PickerObserver* observer) override;
    void setDefaultConfiguration(const PickerConfiguration& configuration) override {
        m_configuration = configuration;
    }
    void setActive(bool active) override { m_active = active; }
    bool isActive() const override { return m_active; }
    void present(PickerMode style) override;

private:
    void answer(const Answer& answer);

    mutable std::mutex m_mutex;
    std::vector<PickerObserver*> m_observers;
    std::optional<Answer> m_next;
    PickerConfiguration m_configuration;
    std::optional<PickerMode> m_style;
    int m_presentations = 0;
    bool m_active = false;
};

// Where a scripted stream (or its creation) fails.
enum class StreamStep { create, addScreenOutput, addAudioOutput, addMicrophoneOutput, start, stop };

// A capture stream that delivers only what the test hands it.
class ScriptedStream : public CaptureStream {
public:
    ScriptedStream(ScriptedCapturePlatform& platform, ContentFilter filter,
                   StreamConfiguration configuration, StreamDelegate* delegate);
    ~ScriptedStream() override;

    void addStreamOutput(std::shared_ptr<StreamOutput> output, StreamOutputType type,
                         SerialQueue& queue) override;
    Task<void> startCapture() override;
    Task<void> stopCapture() override;
    Task<void> updateConfiguration(const StreamConfiguration& configuration) override;

    const ContentFilter& filter() const { return m_filter; }
    // What the stream runs with now (only accepted updates change it).
    const StreamConfiguration& configuration() const { return m_configuration; }
    bool running() const { return m_running; }

    // Hands one screen frame of the configured size (filled with `colour`,
    // BGRA) or one stretch of audio to the outputs, on their queues.
    void deliverFrame(double hostTime, FrameStatus status = FrameStatus::complete, QRectF rect = {},
                      uint32_t colour = 0xff202020);
    void deliverAudio(StreamOutputType type, double hostTime, int frames = 480);
    // Waits until everything delivered so far has been consumed.
    void drain();
    // The stream ends by itself; the delegate hears of it from another thread.
    void stopWithError(const Error& error);

private:
    struct Output {
        std::shared_ptr<StreamOutput> output;
        SerialQueue* queue = nullptr;
    };
    void post(StreamOutputType type, SampleBuffer sample);

    ScriptedCapturePlatform& m_platform;
    ContentFilter m_filter;
    StreamConfiguration m_configuration;
    StreamDelegate* m_delegate;
    std::map<StreamOutputType, Output> m_outputs;
    bool m_running = false;
};

// What the scripted file writer does. Failures report `ownError` as the file
// writer's own error when set, else no error (the movie writer then uses its
// own words).
struct FileWriterScript {
    bool failCreate = false;
    bool refuseInputs = false;
    bool failStart = false;
    bool failAppend = false;
    bool failFinish = false;
    std::optional<Error> ownError;
};

class ScriptedCameraSession;

// A clip output whose recording begins and finishes when the test says, each
// report coming from another thread as the real one's do. startRecording
// leaves a small text file at the path, so that the file exists as a real
// clip's would.
class ScriptedClipOutput : public CameraClipOutput {
public:
    explicit ScriptedClipOutput(ScriptedCapturePlatform& platform);
    ~ScriptedClipOutput() override;

    void startRecording(const QString& path, std::shared_ptr<CameraClipDelegate> delegate) override;
    void stopRecording() override;
    bool isRecording() const override { return m_recording; }

    // The test's side.
    const QString& path() const { return m_path; }
    int recordingsStarted() const { return m_started; }
    int stopRequests() const { return m_stopRequests; }
    void reportBegan(double firstFrameHostTime);
    void reportFinished(std::optional<Error> error = {}, bool fileComplete = true);

private:
    ScriptedCapturePlatform& m_platform;
    std::shared_ptr<CameraClipDelegate> m_delegate;
    QString m_path;
    bool m_recording = false;
    int m_started = 0;
    int m_stopRequests = 0;
};

// A camera session that runs when told to and hands out scripted clip
// outputs.
class ScriptedCameraSession : public CameraSession {
public:
    ScriptedCameraSession(ScriptedCapturePlatform& platform, CaptureDevice device);
    ~ScriptedCameraSession() override;

    const CaptureDevice& device() const override { return m_device; }
    void startRunning() override;
    void stopRunning() override { m_running = false; }
    bool isRunning() const override { return m_running; }
    void setPreviewOutput(std::shared_ptr<CameraPreviewOutput> output) override {
        m_preview = std::move(output);
    }
    std::shared_ptr<CameraClipOutput> makeClipOutput() override;

    // The test's side.
    const std::shared_ptr<CameraPreviewOutput>& previewOutput() const { return m_preview; }
    int starts() const { return m_starts; }
    // One picture of the size the preview asks for, filled with `colour`
    // (BGRA), handed over from another thread.
    void deliverPreviewFrame(double hostTime, uint32_t colour = 0xff3060c0);
    // The device goes away: the session stops running and each clip
    // recording ends with CameraErrorCode::disconnected, its file complete.
    void disconnect();

private:
    ScriptedCapturePlatform& m_platform;
    CaptureDevice m_device;
    std::shared_ptr<CameraPreviewOutput> m_preview;
    std::vector<std::weak_ptr<ScriptedClipOutput>> m_outputs;
    bool m_running = false;
    int m_starts = 0;
};

class ScriptedCapturePlatform : public CapturePlatform {
public:
    ScriptedCapturePlatform();
    ~ScriptedCapturePlatform() override;

    // The script.
    std::optional<StreamStep> failStreamAt;
    Error streamError{QStringLiteral("Capture"), 1, QStringLiteral("The capture stream failed.")};
    std::optional<Error> refuseConfiguration;
    // Configuration updates wait for releaseUpdates().
    bool holdUpdates = false;
    std::map<MediaType, bool> access{{MediaType::audio, true}, {MediaType::video, true}};
    // Access requests wait for answerAccess().
    bool holdAccess = false;
    bool drawingTools = true;
    FileWriterScript fileWriter;
    // Replaces the scripted file writer (for example with the real one).
    std::function<std::unique_ptr<MovieFileWriter>(const QString&)> fileWriterFactory;
    // The duration loadDuration() reports, or its failure.
    double duration = 5.0;
    std::optional<Error> durationError;
    // The default camera when set; otherwise the first of the cameras.
    std::optional<CaptureDevice> defaultCameraDevice;
    // makeCameraSession throws this.
    std::optional<Error> cameraSessionError;
    // startRunning throws this.
    std::optional<Error> cameraStartError;
    // makeClipOutput answers null (the camera cannot be recorded).
    bool refuseClipOutput = false;
    // A stopped clip reports its finish (no error) at once instead of
    // waiting for reportFinished.
    bool finishClipsWhenStopped = false;
    // What mediaServices() hands out (for example the real FFmpeg ones);
    // without it, every asset load and export fails.
    std::shared_ptr<MediaServices> media;

    ScriptedPicker& scriptedPicker() { return m_picker; }
    // The newest stream while it exists.
    ScriptedStream* stream() const { return m_stream; }
    int liveStreams() const { return m_liveStreams; }
    int liveFileWriters() const { return m_liveFileWriters; }
    int streamsMade() const { return m_streamsMade; }
    int accessRequests() const { return m_accessRequests; }
    const QStringList& privacyPanes() const { return m_privacyPanes; }
    // The newest camera session and clip output while they exist.
    ScriptedCameraSession* cameraSession() const { return m_cameraSession; }
    ScriptedClipOutput* clipOutput() const { return m_clipOutput; }
    // While held, a clip output being destroyed waits (as one whose writer
    // never finishes waits for it) until released. Release before the
    // platform goes.
    void holdClipOutputs();
    void releaseClipOutputs();
    // The threads clip outputs were destroyed on, each once its destruction
    // began; and how many have gone.
    std::vector<std::thread::id> clipOutputDestroyers() const;
    int clipOutputsGone() const { return m_clipOutputsGone; }
    int cameraSessionsMade() const { return m_cameraSessionsMade; }
    int liveCameraSessions() const { return m_liveCameraSessions; }
    int clipOutputsMade() const { return m_clipOutputsMade; }
    std::vector<StreamConfiguration> updatesTried() const { return m_updatesTried; }

    // The device lists; a change is told to the device watch, as a device
    // coming or going would be.
    void setMicrophones(std::vector<CaptureDevice> list);
    void setCameras(std::vector<CaptureDevice> list);
    // Threads that read a device list so far.
    std::vector<std::thread::id> deviceReaders() const;
    // requestAccess() fails with this instead of answering.
    std::optional<Error> accessError;
    // Reading a device list throws this (as a plain std::runtime_error, not
    // an Error: a library's own failure) while set.
    std::optional<std::string> deviceListFault;

    void answerAccess(bool granted);
    void releaseUpdates();

    // CapturePlatform
    ContentPicker& picker() override { return m_picker; }
    ContentFilter displayFilter(const CaptureDisplay& display) override;
    std::unique_ptr<CaptureStream> makeStream(const ContentFilter& filter,
                                              const StreamConfiguration& configuration,
                                              StreamDelegate* delegate) override;
    std::unique_ptr<MovieFileWriter> makeMovieFileWriter(const QString& path) override;
    Task<double> loadDuration(const QString& path) override;
    // Records the movies it was asked to complete; fails with
    // `completeError` when set.
    Task<void> completeInterruptedMovie(const QString& path) override;
    QStringList completedMovies;
    std::optional<Error> completeError;
    std::shared_ptr<MediaServices> mediaServices() override;
    Task<bool> requestAccess(MediaType type) override;
    std::vector<CaptureDevice> microphones() override;
    std::vector<CaptureDevice> cameras() override;
    bool soundServerRunning() override { return soundServer; }
    // Whether a sound server answers; a change is told as devices are.
    std::atomic<bool> soundServer = true;
    void setSoundServer(bool running);
    std::unique_ptr<DeviceWatch> watchDevices(std::function<void()> changed) override;
    std::optional<CaptureDevice> defaultCamera() override;
    std::unique_ptr<CameraSession> makeCameraSession(const CaptureDevice& device) override;
    bool supportsDrawingTools() override { return drawingTools; }
    bool openPrivacyPane(const QString& anchor) override {
        m_privacyPanes.append(anchor);
        return privacySettings;
    }
    // Whether the desktop has privacy settings to open.
    bool privacySettings = true;

private:
    friend class ScriptedStream;
    friend class ScriptedFileWriter;
    friend class ScriptedCameraSession;
    friend class ScriptedClipOutput;

    ScriptedPicker m_picker;
    ScriptedStream* m_stream = nullptr;
    std::atomic<int> m_liveStreams = 0;
    std::atomic<int> m_liveFileWriters = 0;
    int m_streamsMade = 0;
    ScriptedCameraSession* m_cameraSession = nullptr;
    std::atomic<ScriptedClipOutput*> m_clipOutput = nullptr;
    mutable std::mutex m_clipMutex;
    std::condition_variable m_clipReleased;
    bool m_holdClipOutputs = false;
    std::vector<std::thread::id> m_clipDestroyers;
    std::atomic<int> m_clipOutputsGone = 0;
    int m_cameraSessionsMade = 0;
    int m_liveCameraSessions = 0;
    int m_clipOutputsMade = 0;
    int m_accessRequests = 0;
    QStringList m_privacyPanes;
    std::vector<StreamConfiguration> m_updatesTried;
    std::vector<std::pair<MediaType, Resumer<bool>>> m_pendingAccess;
    std::vector<Resumer<void>> m_pendingUpdates;
    mutable std::mutex m_devicesMutex;
    std::vector<CaptureDevice> m_microphones;
    std::vector<CaptureDevice> m_cameras;
    std::vector<std::thread::id> m_deviceReaders;
    std::function<void()> m_devicesChanged;
};

// A display filter as the picker delivers it.
ContentFilter displayFilterFor(QRectF frame, double scale = 1.0);
// A window filter as the picker delivers it.
ContentFilter windowFilterFor(QRectF frame, double scale = 1.0);

} // namespace quillet::test
