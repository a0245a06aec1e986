#pragma once

// A capture platform that answers from a script, for the cases a real desktop
// cannot produce on demand: a cancelled or broken picker, a refused
// permission, a stream or a file writer that fails at a chosen step, a movie
// of a chosen duration.

#include "base/Continuation.h"
#include "capture/CapturePlatform.h"
#include "capture/FrameStatus.h"

#include <QRectF>
#include <QStringList>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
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
    // What mediaServices() hands out (for example the real FFmpeg ones);
    // without it, every asset load and export fails.
    std::shared_ptr<MediaServices> media;
    std::vector<CaptureDevice> microphoneList;
    std::vector<CaptureDevice> cameraList;

    ScriptedPicker& scriptedPicker() { return m_picker; }
    // The newest stream while it exists.
    ScriptedStream* stream() const { return m_stream; }
    int liveStreams() const { return m_liveStreams; }
    int liveFileWriters() const { return m_liveFileWriters; }
    int streamsMade() const { return m_streamsMade; }
    int accessRequests() const { return m_accessRequests; }
    const QStringList& privacyPanes() const { return m_privacyPanes; }
    std::vector<StreamConfiguration> updatesTried() const { return m_updatesTried; }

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
    std::shared_ptr<MediaServices> mediaServices() override;
    Task<bool> requestAccess(MediaType type) override;
    std::vector<CaptureDevice> microphones() override { return microphoneList; }
    std::vector<CaptureDevice> cameras() override { return cameraList; }
    bool supportsDrawingTools() override { return drawingTools; }
    void openPrivacyPane(const QString& anchor) override { m_privacyPanes.append(anchor); }

private:
    friend class ScriptedStream;
    friend class ScriptedFileWriter;

    ScriptedPicker m_picker;
    ScriptedStream* m_stream = nullptr;
    std::atomic<int> m_liveStreams = 0;
    std::atomic<int> m_liveFileWriters = 0;
    int m_streamsMade = 0;
    int m_accessRequests = 0;
    QStringList m_privacyPanes;
    std::vector<StreamConfiguration> m_updatesTried;
    std::vector<std::pair<MediaType, Resumer<bool>>> m_pendingAccess;
    std::vector<Resumer<void>> m_pendingUpdates;
};

// A display filter as the picker delivers it.
ContentFilter displayFilterFor(QRectF frame, double scale = 1.0);
// A window filter as the picker delivers it.
ContentFilter windowFilterFor(QRectF frame, double scale = 1.0);

} // namespace quillet::test
