#include "ScriptedCapturePlatform.h"

#include "base/SerialQueue.h"

#include <QFile>
#include <algorithm>
#include <stdexcept>
#include <thread>

namespace quillet::test {

// ---- picker ----

int ScriptedPicker::observerCount() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_observers.size());
}

void ScriptedPicker::addObserver(PickerObserver* observer) {
    std::lock_guard lock(m_mutex);
    m_observers.push_back(observer);
}

void ScriptedPicker::removeObserver(PickerObserver* observer) {
    std::lock_guard lock(m_mutex);
    // Takes out each entry equal to the pointer, so an observer added twice is gone after one
    // call. An unknown pointer changes nothing.
    std::erase(m_observers, observer);
}

void ScriptedPicker::present(PickerMode style) {
    // Counted and recorded before any answer goes out, so an observer that looks at the picker
    // during the callback already sees this presentation.
    ++m_presentations;
    m_style = style;
    if (m_next) {
        Answer next = std::move(*m_next);
        // Emptied before the observers hear the answer: it serves one presentation only, and an
        // answer that an observer scripts from its callback is not wiped out afterwards.
        m_next.reset();
        answer(next);
    }
}

void ScriptedPicker::answer(const Answer& answer) {
    // The real picker answers from its own thread.
    std::thread([this, answer] {
        // Held during the callbacks, so the list cannot change under the loop. An observer must
        // therefore not add or remove observers, or ask for observerCount(), from inside its
        // callback: this mutex is not recursive.
        std::lock_guard lock(m_mutex);
        for (PickerObserver* observer : m_observers) {
            if (std::holds_alternative<Cancel>(answer)) {
                observer->pickerDidCancel();
            } else if (const auto* filter = std::get_if<ContentFilter>(&answer)) {
                observer->pickerDidUpdate(*filter);
            } else {
                observer->pickerStartDidFail(std::get<Error>(answer));
            }
        }
    }).join();
}

// ---- file writer ----

class ScriptedFileWriter;

// Tags each sample with its kind and passes it to the writer, which does the locking and the
// writing. It holds a plain reference, so it must not be used once the writer is gone, even if a
// shared pointer still keeps it alive.
class ScriptedInput : public MovieWriterInput {
public:
    ScriptedInput(ScriptedFileWriter& writer, QByteArray kind)
        : m_writer(writer)
        , m_kind(std::move(kind)) {}
    void setExpectsMediaDataInRealTime(bool) override {}
    bool isReadyForMoreMediaData() const override { return true; }
    // Defined below the writer, because the body needs the writer's complete type.
    bool append(const SampleBuffer& sample) override;
    void markAsFinished() override {}

private:
    ScriptedFileWriter& m_writer;
    QByteArray m_kind;
};

// Writes a small text "movie": one line per sample, so a test can see what
// reached the file and compare copies byte for byte.
class ScriptedFileWriter : public MovieFileWriter {
public:
    ScriptedFileWriter(ScriptedCapturePlatform& platform, const QString& path)
        : m_platform(platform)
        , m_script(platform.fileWriter)
        , m_file(path) {
        // Opening truncates, so a movie left at the path is replaced. On failure the constructor
        // throws before the live count goes up, which matters because the destructor, and its
        // decrement, will not run then.
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            throw Error(QStringLiteral("ScriptedWriter"), 2, m_file.errorString());
        }
        ++m_platform.m_liveFileWriters;
    }
    ~ScriptedFileWriter() override { --m_platform.m_liveFileWriters; }

    std::shared_ptr<MovieWriterInput> makeVideoInput(const VideoSettings&) override {
        return std::make_shared<ScriptedInput>(*this, "video");
    }
    std::shared_ptr<MovieWriterInput> makeAudioInput(const AudioSettings& settings) override {
        // The channel count alone picks the tag: one channel is written as "microphone", any other
        // number as "audio".
        return std::make_shared<ScriptedInput>(*this,
                                               settings.channels == 1 ? "microphone" : "audio");
    }
    // Reads the writer's own copy of the script, as do the other steps, so changing the platform's
    // script affects only writers made later.
    bool canAddInput(const MovieWriterInput&) const override { return !m_script.refuseInputs; }
    void addInput(std::shared_ptr<MovieWriterInput> input) override {
        m_inputs.push_back(std::move(input));
    }

    bool startWriting() override {
        std::lock_guard lock(m_mutex);
        // A failed start writes no header line; the file exists but stays empty unless something
        // else is written to it.
        if (m_script.failStart) {
            fail();
            return false;
        }
        m_status = MovieWriterStatus::writing;
        m_file.write("scripted movie\n");
        return true;
    }
    void startSession(MediaTime time) override {
        // Six decimals give a fixed text form: a session starting at 1.5 s becomes "session
        // 1.500000".
        line("session " + QByteArray::number(time.seconds(), 'f', 6));
    }
    void endSession(MediaTime time) override {
        line("end " + QByteArray::number(time.seconds(), 'f', 6));
    }
    void finishWriting(std::function<void()> completion) override {
        {
            std::lock_guard lock(m_mutex);
            if (m_script.failFinish) {
                // A scripted failure wins whatever the status was. Without one, only a writer that
                // is still writing becomes completed, so an earlier failed append or a cancel
                // keeps its status and gets no "complete" line.
                fail();
            } else if (m_status == MovieWriterStatus::writing) {
                m_status = MovieWriterStatus::completed;
                m_file.write("complete\n");
                m_file.flush();
            }
        }
        // Called after the lock is released, since the completion may ask for status() or error(),
        // which take the same mutex. It runs on the caller's thread, and on failure too, so the
        // caller must read the status to learn the outcome.
        completion();
    }
    void cancelWriting() override {
        std::lock_guard lock(m_mutex);
        m_status = MovieWriterStatus::cancelled;
        m_file.flush();
    }
    MovieWriterStatus status() const override {
        std::lock_guard lock(m_mutex);
        return m_status;
    }
    std::optional<Error> error() const override {
        std::lock_guard lock(m_mutex);
        return m_error;
    }

    // Shared by all inputs, so lines from different queues never mix within a line. A video sample
    // at 0.25 s becomes "video 0.250000"; pixels and audio data are not written, only the kind and
    // the time.
    bool append(const QByteArray& kind, const SampleBuffer& sample) {
        std::lock_guard lock(m_mutex);
        if (m_script.failAppend) {
            fail();
            return false;
        }
        m_file.write(kind + ' ' + QByteArray::number(sample.presentationTime.seconds(), 'f', 6) +
                     '\n');
        return true;
    }

private:
    // Takes the mutex itself, so it must not be called by a method that already holds it.
    void line(const QByteArray& text) {
        std::lock_guard lock(m_mutex);
        m_file.write(text + '\n');
    }
    // The caller must hold the mutex. The error stays empty when the script has no error of its
    // own, and the flush puts the lines written so far on disk for the test to read.
    void fail() {
        m_status = MovieWriterStatus::failed;
        m_error = m_script.ownError;
        m_file.flush();
    }

    ScriptedCapturePlatform& m_platform;
    // A copy, not a reference: the writer keeps the behaviour it was created with.
    const FileWriterScript m_script;
    mutable std::mutex m_mutex;
    QFile m_file;
    std::vector<std::shared_ptr<MovieWriterInput>> m_inputs;
    MovieWriterStatus m_status = MovieWriterStatus::unknown;
    std::optional<Error> m_error;
};

bool ScriptedInput::append(const SampleBuffer& sample) {
    return m_writer.append(m_kind, sample);
}

// ---- stream ----

ScriptedStream::ScriptedStream(ScriptedCapturePlatform& platform, ContentFilter filter,
                               StreamConfiguration configuration, StreamDelegate* delegate)
    : m_platform(platform)
    , m_filter(std::move(filter))
    , m_configuration(std::move(configuration))
    , m_delegate(delegate) {
    ++m_platform.m_liveStreams;
    m_platform.m_stream = this;
}

ScriptedStream::~ScriptedStream() {
    --m_platform.m_liveStreams;
    // Clears the pointer only if it still names this stream. When a second stream is made before
    // the first is destroyed, the end of the first must leave the pointer to the second alone.
    if (m_platform.m_stream == this) {
        m_platform.m_stream = nullptr;
    }
}

void ScriptedStream::addStreamOutput(std::shared_ptr<StreamOutput> output, StreamOutputType type,
                                     SerialQueue& queue) {
    const StreamStep step = type == StreamOutputType::screen  ? StreamStep::addScreenOutput
                            : type == StreamOutputType::audio ? StreamStep::addAudioOutput
                                                              : StreamStep::addMicrophoneOutput;
    // Checked before the output is stored, so a refused output never receives samples.
    if (m_platform.failStreamAt == step) {
        throw m_platform.streamError;
    }
    // One output for each type; adding another of the same type replaces it. The queue is kept as
    // a bare pointer and must outlive the stream's use of it.
    m_outputs[type] = Output{std::move(output), &queue};
}

Task<void> ScriptedStream::startCapture() {
    if (m_platform.failStreamAt == StreamStep::start) {
        throw m_platform.streamError;
    }
    m_running = true;
    co_return;
}

Task<void> ScriptedStream::stopCapture() {
    // Set before the scripted failure, so a stream whose stop fails still counts as not running. A
    // failed start likewise leaves it not running.
    m_running = false;
    if (m_platform.failStreamAt == StreamStep::stop) {
        throw m_platform.streamError;
    }
    co_return;
}

Task<void> ScriptedStream::updateConfiguration(const StreamConfiguration& configuration) {
    // Copied because the parameter is a reference and this coroutine may be suspended below, by
    // which time the caller's object may be gone.
    const StreamConfiguration wanted = configuration;
    // Recorded before the wait and before any refusal, so held and refused updates show up in
    // updatesTried() as well.
    m_platform.m_updatesTried.push_back(wanted);
    if (m_platform.holdUpdates) {
        ScriptedCapturePlatform* platform = &m_platform;
        co_await withContinuation<void>(
            [platform](Resumer<void> r) { platform->m_pendingUpdates.push_back(r); });
    }
    // Read after the wait, so a test can hold an update, decide to refuse it, and then release it.
    // A refusal leaves the current configuration untouched.
    if (m_platform.refuseConfiguration) {
        throw *m_platform.refuseConfiguration;
    }
    m_configuration = wanted;
}

void ScriptedStream::post(StreamOutputType type, SampleBuffer sample) {
    auto found = m_outputs.find(type);
    if (found == m_outputs.end()) {
        // A sample of a type nobody asked for is dropped without notice.
        return;
    }
    std::shared_ptr<StreamOutput> output = found->second.output;
    // The job shares ownership of the output, but refers to the stream by a bare pointer, so the
    // stream must live until the queue has run it. Whether the stream is running is not checked,
    // so samples can also be delivered before a start or after a stop.
    found->second.queue->post(
        [this, output, sample, type] { output->didOutputSample(*this, sample, type); });
}

void ScriptedStream::deliverFrame(double hostTime, FrameStatus status, QRectF rect,
                                  uint32_t colour) {
    SampleBuffer sample;
    sample.type = StreamOutputType::screen;
    sample.presentationTime = MediaTime::fromSeconds(hostTime, SampleBuffer::hostTimescale);
    sample.duration = m_configuration.minimumFrameInterval;
    FrameInfo info;
    info.status = static_cast<int>(status);
    // A null rectangle, the default argument, stands for the filter's whole content rectangle.
    info.contentRect = rect.isNull() ? m_filter.contentRect : rect;
    sample.attachments = {info};
    // Only complete frames carry pixels; with any other status the output gets the timing and the
    // frame info alone.
    if (status == FrameStatus::complete) {
        auto pixels = std::make_shared<PixelBuffer>(m_configuration.width, m_configuration.height);
        auto* words = reinterpret_cast<uint32_t*>(pixels->data());
        // Counts whole rows by stride, so padding at the row ends is filled too. With a stride of
        // 448 bytes and 10 rows that is 112 words a row, 1120 in all.
        std::fill(words, words + static_cast<size_t>(pixels->stride() / 4) * pixels->height(),
                  colour);
        sample.pixels = std::move(pixels);
    }
    post(StreamOutputType::screen, std::move(sample));
}

void ScriptedStream::deliverAudio(StreamOutputType type, double hostTime, int frames) {
    SampleBuffer sample;
    sample.type = type;
    sample.presentationTime = MediaTime::fromSeconds(hostTime, SampleBuffer::hostTimescale);
    // At 48000 frames a second, the default 480 frames last 0.01 s.
    sample.duration = MediaTime(frames, 48000);
    auto audio = std::make_shared<AudioBuffer>();
    audio->channels = type == StreamOutputType::microphone ? 1 : 2;
    // One zero sample per frame and channel: 480 frames give 960 values for two channels and 480
    // for the microphone's one.
    audio->samples.assign(static_cast<size_t>(frames * audio->channels), 0.0f);
    sample.audio = std::move(audio);
    post(type, std::move(sample));
}

void ScriptedStream::drain() {
    for (auto& [type, output] : m_outputs) {
        // An empty job that is waited for: on a serial queue it runs after the samples posted
        // earlier, so its return means they have been handled.
        output.queue->sync([] {});
    }
}

void ScriptedStream::stopWithError(const Error& error) {
    m_running = false;
    // The delegate must not be null here. It already finds running() false, and it has returned by
    // the time this call does.
    std::thread([this, error] { m_delegate->streamDidStopWithError(*this, error); }).join();
}

// ---- camera ----

ScriptedClipOutput::ScriptedClipOutput(ScriptedCapturePlatform& platform)
    : m_platform(platform) {
    ++m_platform.m_clipOutputsMade;
    m_platform.m_clipOutput = this;
}

ScriptedClipOutput::~ScriptedClipOutput() {
    {
        std::unique_lock lock(m_platform.m_clipMutex);
        m_platform.m_clipDestroyers.push_back(std::this_thread::get_id());
        m_platform.m_clipReleased.wait(lock, [this] { return !m_platform.m_holdClipOutputs; });
    }
    ScriptedClipOutput* self = this;
    m_platform.m_clipOutput.compare_exchange_strong(self, nullptr);
    ++m_platform.m_clipOutputsGone;
}

void ScriptedClipOutput::startRecording(const QString& path,
                                        std::shared_ptr<CameraClipDelegate> delegate) {
    if (m_recording) {
        // A second start during a recording is ignored: the path, the delegate and the count stay
        // those of the first.
        return;
    }
    m_recording = true;
    ++m_started;
    m_path = path;
    m_delegate = std::move(delegate);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write("scripted clip\n");
    }
}

void ScriptedClipOutput::stopRecording() {
    if (!m_recording) {
        return;
    }
    // Requests are counted while the clip is still recording, and a request does not end it. Until
    // reportFinished() runs, isRecording() stays true and a further stop counts again.
    ++m_stopRequests;
    if (m_platform.finishClipsWhenStopped) {
        reportFinished();
    }
}

void ScriptedClipOutput::reportBegan(double firstFrameHostTime) {
    // Our own reference keeps the delegate alive through the callback. It is null before the first
    // start and after a finish, and then there is nobody to tell.
    auto delegate = m_delegate;
    if (!delegate) {
        return;
    }
    std::thread([this, delegate, firstFrameHostTime] {
        delegate->clipDidBeginRecording(*this, m_path, firstFrameHostTime);
    }).join();
}

void ScriptedClipOutput::reportFinished(std::optional<Error> error, bool fileComplete) {
    // The delegate is taken and the recording flag cleared before the report goes out. The
    // delegate can thus start a new recording from its callback, and a second finish for the same
    // clip reports nothing.
    auto delegate = std::move(m_delegate);
    m_delegate.reset();
    m_recording = false;
    if (!delegate) {
        return;
    }
    CameraClipEnd end{std::move(error), fileComplete};
    std::thread([this, delegate, end] {
        delegate->clipDidFinishRecording(*this, m_path, end);
    }).join();
}

ScriptedCameraSession::ScriptedCameraSession(ScriptedCapturePlatform& platform,
                                             CaptureDevice device)
    : m_platform(platform)
    , m_device(std::move(device)) {
    ++m_platform.m_liveCameraSessions;
    ++m_platform.m_cameraSessionsMade;
    m_platform.m_cameraSession = this;
}

ScriptedCameraSession::~ScriptedCameraSession() {
    --m_platform.m_liveCameraSessions;
    if (m_platform.m_cameraSession == this) {
        m_platform.m_cameraSession = nullptr;
    }
}

void ScriptedCameraSession::startRunning() {
    if (m_running) {
        return;
    }
    // Counts attempts, including those that fail below; a call while already running is not one.
    ++m_starts;
    if (m_platform.cameraStartError) {
        throw *m_platform.cameraStartError;
    }
    m_running = true;
}

std::shared_ptr<CameraClipOutput> ScriptedCameraSession::makeClipOutput() {
    if (m_platform.refuseClipOutput) {
        return nullptr;
    }
    auto output = std::make_shared<ScriptedClipOutput>(m_platform);
    // Kept as a weak pointer, so the caller alone decides how long the output lives.
    m_outputs.push_back(output);
    return output;
}

void ScriptedCameraSession::deliverPreviewFrame(double hostTime, uint32_t colour) {
    auto preview = m_preview;
    if (!preview) {
        return;
    }
    std::thread([preview, hostTime, colour] {
        const QSize size = preview->previewPixelSize();
        // The preview is asked for its size on the delivering thread; an empty size means that no
        // frame is made or handed over.
        if (size.isEmpty()) {
            return;
        }
        auto pixels = std::make_shared<PixelBuffer>(size.width(), size.height());
        auto* words = reinterpret_cast<uint32_t*>(pixels->data());
        std::fill(words, words + static_cast<size_t>(size.width()) * size.height(), colour);
        preview->didOutputPreviewFrame({std::move(pixels), hostTime});
    }).join();
}

void ScriptedCameraSession::disconnect() {
    m_running = false;
    for (auto& weak : m_outputs) {
        // Locking the weak pointer keeps the output alive during its report. Outputs already
        // destroyed, or not recording, are passed over.
        if (auto output = weak.lock(); output && output->isRecording()) {
            output->reportFinished(cameraError(CameraErrorCode::disconnected), true);
        }
    }
}

// ---- platform ----

ScriptedCapturePlatform::ScriptedCapturePlatform() = default;
ScriptedCapturePlatform::~ScriptedCapturePlatform() = default;

void ScriptedCapturePlatform::holdClipOutputs() {
    std::lock_guard lock(m_clipMutex);
    m_holdClipOutputs = true;
}

void ScriptedCapturePlatform::releaseClipOutputs() {
    {
        std::lock_guard lock(m_clipMutex);
        m_holdClipOutputs = false;
    }
    m_clipReleased.notify_all();
}

std::vector<std::thread::id> ScriptedCapturePlatform::clipOutputDestroyers() const {
    std::lock_guard lock(m_clipMutex);
    return m_clipDestroyers;
}

void ScriptedCapturePlatform::answerAccess(bool granted) {
    // Taken out of the member first, because resumed code may ask for access again at once. Such a
    // request joins the emptied list and waits for the next answer instead of growing the list
    // being walked. All waiting requests get the same answer, whatever their media type.
    auto pending = std::move(m_pendingAccess);
    m_pendingAccess.clear();
    for (auto& [type, resumer] : pending) {
        resumer.resume(granted);
    }
}

void ScriptedCapturePlatform::releaseUpdates() {
    // Moved out for the same reason: an update begun by resumed code waits for the next release.
    auto pending = std::move(m_pendingUpdates);
    m_pendingUpdates.clear();
    for (auto& resumer : pending) {
        resumer.resume();
    }
}

std::optional<CaptureDevice> ScriptedCapturePlatform::defaultCamera() {
    if (defaultCameraDevice) {
        return defaultCameraDevice;
    }
    // Reads the list without noting the thread, so this lookup does not appear in deviceReaders().
    std::lock_guard lock(m_devicesMutex);
    if (m_cameras.empty()) {
        return std::nullopt;
    }
    return m_cameras.front();
}

std::unique_ptr<CameraSession>
ScriptedCapturePlatform::makeCameraSession(const CaptureDevice& device) {
    if (cameraSessionError) {
        throw *cameraSessionError;
    }
    return std::make_unique<ScriptedCameraSession>(*this, device);
}

ContentFilter ScriptedCapturePlatform::displayFilter(const CaptureDisplay& display) {
    ContentFilter filter = ContentFilter::forDisplay(display);
    // The opposite of what displayFilterFor() sets, so a test can tell a filter made by the
    // platform from one delivered by the picker.
    filter.excludesNoWindows = true;
    return filter;
}

std::unique_ptr<CaptureStream>
ScriptedCapturePlatform::makeStream(const ContentFilter& filter,
                                    const StreamConfiguration& configuration,
                                    StreamDelegate* delegate) {
    if (failStreamAt == StreamStep::create) {
        throw streamError;
    }
    // Reached only if creation is not scripted to fail, so streamsMade() leaves out refused
    // attempts.
    ++m_streamsMade;
    return std::make_unique<ScriptedStream>(*this, filter, configuration, delegate);
}

std::unique_ptr<MovieFileWriter> ScriptedCapturePlatform::makeMovieFileWriter(const QString& path) {
    // A factory takes over completely: the file writer script, including its creation failure, is
    // then not consulted.
    if (fileWriterFactory) {
        return fileWriterFactory(path);
    }
    if (fileWriter.failCreate) {
        throw fileWriter.ownError.value_or(
            Error(QStringLiteral("ScriptedWriter"), 1,
                  QStringLiteral("The movie file could not be created.")));
    }
    return std::make_unique<ScriptedFileWriter>(*this, path);
}

Task<double> ScriptedCapturePlatform::loadDuration(const QString&) {
    if (durationError) {
        throw *durationError;
    }
    co_return duration;
}

Task<void> ScriptedCapturePlatform::completeInterruptedMovie(const QString& path) {
    if (completeError) {
        throw *completeError;
    }
    // Only the path is noted, the file itself is not touched. A scripted failure leaves the path
    // out of the list.
    completedMovies.append(path);
    co_return;
}

namespace {
// Media services that have nothing scripted: every call fails.
class UnscriptedMedia : public MediaServices {
public:
    MediaAssetInfo loadAsset(const QString&) override {
        throw Error(QStringLiteral("Scripted"), 1, QStringLiteral("No media services scripted."));
    }
    std::unique_ptr<MovieExportSession> makeExportSession(MediaComposition,
                                                          VideoComposition) override {
        return nullptr;
    }
};
} // namespace

std::shared_ptr<MediaServices> ScriptedCapturePlatform::mediaServices() {
    if (!media) {
        // Made on first use and kept in the public field, so later calls return the same object
        // until a test assigns another.
        media = std::make_shared<UnscriptedMedia>();
    }
    return media;
}

Task<bool> ScriptedCapturePlatform::requestAccess(MediaType type) {
    // Counted first, so requests that fail or are held count too. A scripted error takes
    // precedence over holding.
    ++m_accessRequests;
    if (accessError) {
        throw *accessError;
    }
    if (holdAccess) {
        co_return co_await withContinuation<bool>(
            [this, type](Resumer<bool> r) { m_pendingAccess.emplace_back(type, r); });
    }
    // A type missing from the map is inserted as false, and so refused. Held requests do not come
    // here: they get the value passed to answerAccess().
    co_return access[type];
}

std::vector<CaptureDevice> ScriptedCapturePlatform::microphones() {
    std::lock_guard lock(m_devicesMutex);
    m_deviceReaders.push_back(std::this_thread::get_id());
    if (deviceListFault) {
        throw std::runtime_error(*deviceListFault);
    }
    return m_microphones;
}

std::vector<CaptureDevice> ScriptedCapturePlatform::cameras() {
    std::lock_guard lock(m_devicesMutex);
    m_deviceReaders.push_back(std::this_thread::get_id());
    return m_cameras;
}

std::vector<std::thread::id> ScriptedCapturePlatform::deviceReaders() const {
    std::lock_guard lock(m_devicesMutex);
    return m_deviceReaders;
}

void ScriptedCapturePlatform::setMicrophones(std::vector<CaptureDevice> list) {
    std::function<void()> changed;
    {
        std::lock_guard lock(m_devicesMutex);
        m_microphones = std::move(list);
        // Copied under the lock but called after it is released, because the callback may well
        // read the device lists, which takes the same mutex. It runs on the thread that set the
        // list, even when the new list equals the old one.
        changed = m_devicesChanged;
    }
    if (changed) {
        changed();
    }
}

void ScriptedCapturePlatform::setSoundServer(bool running) {
    soundServer = running;
    std::function<void()> changed;
    {
        std::lock_guard lock(m_devicesMutex);
        changed = m_devicesChanged;
    }
    if (changed) {
        changed();
    }
}

void ScriptedCapturePlatform::setCameras(std::vector<CaptureDevice> list) {
    std::function<void()> changed;
    {
        std::lock_guard lock(m_devicesMutex);
        m_cameras = std::move(list);
        changed = m_devicesChanged;
    }
    if (changed) {
        changed();
    }
}

namespace {
// Ties the subscription to an object's lifetime: destroying the watch runs the stop function,
// which must therefore not be empty.
struct ScriptedDeviceWatch : DeviceWatch {
    explicit ScriptedDeviceWatch(std::function<void()> stop)
        : stop(std::move(stop)) {}
    ~ScriptedDeviceWatch() override { stop(); }
    std::function<void()> stop;
};
} // namespace

std::unique_ptr<DeviceWatch> ScriptedCapturePlatform::watchDevices(std::function<void()> changed) {
    std::lock_guard lock(m_devicesMutex);
    m_devicesChanged = std::move(changed);
    // The stop function reaches back into the platform, so the watch must be destroyed before the
    // platform is. After that, list changes are still stored but no longer announced.
    return std::make_unique<ScriptedDeviceWatch>([this] {
        std::lock_guard guard(m_devicesMutex);
        m_devicesChanged = nullptr;
    });
}

ContentFilter displayFilterFor(QRectF frame, double scale) {
    CaptureDisplay display;
    display.id = SourceID{1};
    display.name = QStringLiteral("Scripted-1");
    display.frame = frame;
    ContentFilter filter = ContentFilter::forDisplay(display, scale);
    // The picker leaves our own windows out.
    filter.excludesNoWindows = false;
    return filter;
}

ContentFilter windowFilterFor(QRectF frame, double scale) {
    CaptureWindow window;
    window.id = SourceID{0x400001};
    window.title = QStringLiteral("Scripted window");
    window.frame = frame;
    return ContentFilter::forWindow(window, scale);
}

} // namespace quillet::test
