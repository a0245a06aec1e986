// From the picker's answer to a running capture, and the callbacks of the
// stream and the movie writer while it runs.
#include "Recorder.h"
#include "base/HostClock.h"
#include "camera/UnfinishedRecordings.h"
#include "capture/CapturePlatform.h"
#include "capture/StreamMovieWriter.h"
#include "presentation/PresentationSession.h"

#include <QFile>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>

namespace quillet {

// The stream's delegate. It lives exactly as long as its stream (it is freed
// by the stream's deleter, after the stream) and knows which recording the
// stream belongs to.
struct Recorder::StreamRelay final : StreamDelegate {
    StreamRelay(QPointer<Recorder> recorder, uint64_t generation)
        : recorder(std::move(recorder))
        , generation(generation) {}

    void streamDidStopWithError(CaptureStream&, const Error& error) override {
        postToMain([recorder = recorder, generation = generation, error] {
            if (recorder) {
                recorder->streamDidStop(generation, error).start(recorder.data());
            }
        });
    }

    const QPointer<Recorder> recorder;
    const uint64_t generation;
};

namespace {

// Pixels of one side: truncated, then down to an even number (the encoder
// works on 2x2 blocks). Empty when the size is not usable.
std::optional<int> evenPixels(double points, double scale) {
    const double pixels = points * scale;
    if (!std::isfinite(pixels) || pixels < 2 || pixels >= double(std::numeric_limits<int>::max())) {
        return std::nullopt;
    }
    const int whole = static_cast<int>(std::trunc(pixels));
    return whole - whole % 2;
}

} // namespace

void Recorder::pickerDidCancel() {
    postToMain([self = m_self] {
        if (!self || !self->m_pickerPending) {
            return;
        }
        self->m_pickerPending = false;
        self->setBusy(false);
        self->m_platform.picker().setActive(false);
    });
}

void Recorder::pickerDidUpdate(const ContentFilter& filter) {
    postToMain([self = m_self, filter] {
        if (!self || !self->m_pickerPending) {
            return;
        }
        self->m_pickerPending = false;
        self->beginCapture(filter).start(self.data());
    });
}

void Recorder::pickerStartDidFail(const Error& error) {
    postToMain([self = m_self, error] {
        // Only the presentation being waited for can fail; a late report must
        // not end a capture that is already running.
        if (!self || !self->m_pickerPending) {
            return;
        }
        self->m_pickerPending = false;
        self->setBusy(false);
        self->setError(QStringLiteral("Could not open capture picker: ") + error.description());
        self->m_platform.picker().setActive(false);
    });
}

Task<void> Recorder::beginCapture(ContentFilter filter) {
    setBusy(true);
    setError(QString());
    setStatus(QStringLiteral("Preparing…"));

    m_finishing = false;
    m_captureStarted = false;
    m_annotationClock.reset();
    m_cameraReleasedBeforeExport = false;
    m_recordingStopHostTime.reset();
    m_annotationTimeline = {};
    m_presenter->close();
    m_presenter->clearTimeline();
    m_cameraClips.clear();
    m_cameraClipEnd.reset();

    const uint64_t generation = ++m_captureGeneration;
    std::optional<Error> failed;
    try {
        co_await setUpCapture(std::move(filter), generation);
    } catch (...) {
        failed = Error::from(std::current_exception());
    }
    // A stream that ended by itself while starting has already been through
    // the finishing flow; that flow's outcome stands.
    if (failed && !m_finishing) {
        failCapture(*failed);
    }
}

Task<void> Recorder::setUpCapture(ContentFilter filter, uint64_t generation) {
    if (m_microphone && !co_await m_platform.requestAccess(MediaType::audio)) {
        throw failure(QStringLiteral("Microphone permission was denied."));
    }
    if (m_camera && !co_await m_platform.requestAccess(MediaType::video)) {
        throw failure(QStringLiteral("Camera permission was denied."));
    }

    const QString folder = UnfinishedRecordings::newWorkingFolder();
    if (folder.isEmpty()) {
        throw failure(QStringLiteral("There is no Videos folder to record into."));
    }
    m_directory = folder;
    std::error_code created;
    std::filesystem::create_directories(QFile::encodeName(folder).toStdString(), created);
    if (created) {
        throw failure(QStringLiteral("Could not create the folder “%1”: %2.")
                          .arg(folder, QString::fromStdString(created.message())));
    }

    if (m_camera) {
        prepareCamera();
    }

    m_recordingDisplay = m_captureDisplay;
    m_captureRect = filter.contentRect;

    ContentFilter streamFilter = filter;
    if (m_platform.supportsDrawingTools()) {
        if (m_captureDisplay && !filter.includedDisplays.empty()) {
            // The whole display with every window on it, ours included, so the
            // drawings and the camera bubble are recorded with it.
            const CaptureDisplay display = filter.includedDisplays.front();
            m_captureRect = display.frame;
            streamFilter = m_platform.displayFilter(display);
        } else if (!filter.includedWindows.empty()) {
            m_captureRect = filter.includedWindows.front().frame;
        }
    } else if (m_presentation) {
        throw failure(
            QStringLiteral("Presentation tools require a compositing window manager. Turn off "
                           "Present to record normally."));
    }

    // The size comes from the picker's own filter even for a rebuilt
    // display filter.
    const std::optional<int> width = evenPixels(filter.contentRect.width(), filter.pointPixelScale);
    const std::optional<int> height =
        evenPixels(filter.contentRect.height(), filter.pointPixelScale);
    if (!width || !height) {
        throw failure(QStringLiteral("The chosen screen or window is too small to record."));
    }
    StreamConfiguration configuration;
    configuration.width = *width;
    configuration.height = *height;
    configuration.minimumFrameInterval = MediaTime(1, m_fps);
    configuration.showsCursor = m_cursor;
    configuration.ignoreShadowsSingleWindow = true;
    configuration.includeChildWindows = false;
    configuration.capturesAudio = m_systemAudio;
    configuration.excludesCurrentProcessAudio = false;
    configuration.captureMicrophone = m_microphone;
    if (!m_micID.isEmpty()) {
        configuration.microphoneCaptureDeviceID = m_micID;
    }

    const QString moviePath = UnfinishedRecordings::screenMovie(folder);
    std::shared_ptr<StreamMovieWriter> writer =
        makeMovieWriter(moviePath, configuration.width, configuration.height, generation);

    auto relay = std::make_unique<StreamRelay>(m_self, generation);
    StreamDelegate* delegate = relay.get();
    std::unique_ptr<CaptureStream> made =
        m_platform.makeStream(streamFilter, configuration, delegate);
    std::shared_ptr<CaptureStream> stream(
        made.release(),
        [relay = std::shared_ptr<StreamRelay>(std::move(relay))](CaptureStream* s) { delete s; });
    writer->attach(*stream);

    m_movieWriter = writer;
    m_stream = stream;
    m_streamConfiguration = configuration;

    if (m_camera) {
        m_recordedCamera = !m_recordingDisplay;
        if (!m_recordingDisplay) {
            startCamera();
        }
    } else {
        m_recordedCamera = false;
    }

    co_await stream->startCapture();
    if (m_finishing || m_stream != stream) {
        co_return;
    }

    setRecording(true);
    m_started = HostClock::now();
    m_placements.clear();
    recordPlacement();
    startPresentationIfReady();
    if (m_indicatorFactory) {
        m_notch = m_indicatorFactory(*this);
        if (m_notch) {
            m_notch->orderFrontRegardless();
        }
    }
    m_timer.start();
}

std::shared_ptr<StreamMovieWriter> Recorder::makeMovieWriter(const QString& path, int width,
                                                             int height, uint64_t generation) {
    QPointer<Recorder> self = m_self;
    // Called on the writer's queue; the work happens on the main thread.
    auto geometry = [self, generation](auto writer, QRectF rect) {
        const void* from = &*writer;
        postToMain([self, generation, from, rect] {
            if (self) {
                self->writerGeometry(generation, from, rect);
            }
        });
    };
    auto started = [self, generation](auto writer, double hostTime) {
        const void* from = &*writer;
        postToMain([self, generation, from, hostTime] {
            if (self) {
                self->writerStarted(generation, from, hostTime);
            }
        });
    };
    auto failed = [self, generation](auto writer, const Error& error) {
        const void* from = &*writer;
        postToMain([self, generation, from, error] {
            if (self) {
                self->writerFailed(generation, from, error).start(self.data());
            }
        });
    };
    CapturePlatform* platform = &m_platform;
    auto files = [platform](const QString& file) { return platform->makeMovieFileWriter(file); };
    return StreamMovieWriter::create(path, width, height, m_fps, geometry, started, failed, files);
}

void Recorder::failCapture(const Error& error) {
    setError(error.description());
    m_platform.picker().setActive(false);
    closeIndicator();
    m_presenter->close();
    if (hasCameraMovieOutput()) {
        stopCameraMovieOutput();
    }
    shutDownCamera(true);
    releaseCameraCapture();
    m_stream.reset();
    m_movieWriter.reset();
    setBusy(false);
}

bool Recorder::isCurrentCapture(uint64_t generation, const void* writer) const {
    return generation == m_captureGeneration && m_movieWriter && m_movieWriter.get() == writer;
}

Task<void> Recorder::streamDidStop(uint64_t generation, Error error) {
    if (generation != m_captureGeneration || !m_stream) {
        co_return;
    }
    setError(error.description());
    co_await finish();
}

void Recorder::writerGeometry(uint64_t generation, const void* writer, QRectF rect) {
    if (!isCurrentCapture(generation, writer)) {
        return;
    }
    m_captureRect = rect;
    m_presenter->updateGeometry(rect);
    recordPlacement();
}

void Recorder::writerStarted(uint64_t generation, const void* writer, double hostTime) {
    if (!isCurrentCapture(generation, writer)) {
        return;
    }
    m_annotationClock = AnnotationClock{hostTime, 0};
    m_captureStarted = true;
    startPresentationIfReady();
}

Task<void> Recorder::writerFailed(uint64_t generation, const void* writer, Error error) {
    if (!isCurrentCapture(generation, writer)) {
        co_return;
    }
    setError(error.description());
    if (m_recording) {
        co_await stop();
    }
}

} // namespace quillet
