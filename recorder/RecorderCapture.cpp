// From the picker's answer to a running capture, and the callbacks of the
// stream and the movie writer while it runs.
#include "CameraController.h"
#include "Recorder.h"
#include "base/Attempt.h"
#include "base/HostClock.h"
#include "camera/CameraPanel.h"
#include "camera/UnfinishedRecordings.h"
#include "capture/CapturePlatform.h"
#include "capture/DesktopShell.h"
#include "capture/StreamMovieWriter.h"
#include "capture/StreamStop.h"
#include "input/InputRecorder.h"
#include "input/TypedTextSetting.h"
#include "presentation/PresentationSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cmath>
#include <limits>

namespace quillet {

// The stream's delegate. It lives exactly as long as its stream (it is freed
// by the stream's deleter, after the stream) and knows which recording the
// stream belongs to.
struct Recorder::StreamRelay final : StreamDelegate {
    StreamRelay(QPointer<Recorder> recorder, QPointer<Recording> recording)
        : recorder(std::move(recorder))
        , recording(std::move(recording)) {}

    void streamDidStopWithError(CaptureStream&, const Error& error) override {
        postToMain([recorder = recorder, recording = recording, error] {
            if (recorder && recording) {
                recorder->streamDidStop(error).start(recording.data());
            }
        });
    }

    const QPointer<Recorder> recorder;
    const QPointer<Recording> recording;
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

Task<void> Recorder::beginCapture(ContentFilter filter) {
    setBusy(true);
    setError(QString());
    setNotice({});
    setStatus(QCoreApplication::translate("Recorder", "Preparing…"));

    // A new recording replaces the last one, and with it every late answer
    // still meant for that one.
    m_current = std::make_unique<Recording>();
    m_presenter->close();
    m_presenter->clearTimeline();

    const QPointer<Recording> recording = m_current.get();
    const std::optional<Error> failed =
        co_await failureOf(setUpCapture(std::move(filter), *recording));
    // A stream that ended by itself while starting has already been through
    // the finishing flow; that flow's outcome stands.
    if (failed && recording && !recording->finishing) {
        failCapture(*failed);
    }
}

Task<void> Recorder::setUpCapture(ContentFilter filter, Recording& recording) {
    // Access to the microphone and the camera.
    if (m_microphone && !co_await m_platform.requestAccess(MediaType::audio)) {
        throw failure(QCoreApplication::translate("Recorder", "Microphone permission was denied."));
    }
    if (m_camera && !co_await m_platform.requestAccess(MediaType::video)) {
        throw failure(QCoreApplication::translate("Recorder", "Camera permission was denied."));
    }

    // The working folder.
    const QString folder = UnfinishedRecordings::newWorkingFolder();
    if (folder.isEmpty()) {
        throw failure(
            QCoreApplication::translate("Recorder", "There is no Videos folder to record into."));
    }
    recording.directory = folder;
    UnfinishedRecordings::createWorkingFolder(folder);

    // The camera and its bubble, unless the idle preview has them.
    if (m_camera && !m_cameraController->hasSession()) {
        m_cameraController->prepare();
    }

    // What is recorded, and where it is on screen.
    recording.recordingDisplay = m_captureDisplay;
    recording.fps = m_fps;
    recording.startedAt = QDateTime::currentDateTimeUtc();
    recording.captureRect = filter.contentRect;
    recording.recordingArea = filter.area.has_value();
    ContentFilter streamFilter = filter;
    if (m_platform.supportsDrawingTools()) {
        if (m_captureDisplay && !filter.includedDisplays.empty()) {
            // The whole display with every window on it, ours included, so the
            // drawings and the camera bubble are recorded with it.
            const CaptureDisplay display = filter.includedDisplays.front();
            recording.captureRect = display.frame;
            streamFilter = m_platform.displayFilter(display);
            if (filter.area) {
                // The drawings and the toolbar act on the area.
                recording.captureRect = *filter.area;
                streamFilter.contentRect = *filter.area;
                streamFilter.area = filter.area;
            }
        } else if (!filter.includedWindows.empty()) {
            recording.captureRect = filter.includedWindows.front().frame;
        }
    } else if (m_presentation && !drawingToolsUnavailable().isEmpty()) {
        throw failure(drawingToolsUnavailable());
    } else if (m_presentation) {
        throw failure(QCoreApplication::translate(
            "Recorder", "Presentation tools require a compositing window "
                        "manager. Turn off Drawing tools to record normally."));
    }

    // The stream's configuration. The size comes from the picker's own
    // filter even for a rebuilt display filter.
    const std::optional<int> width = evenPixels(filter.contentRect.width(), filter.pointPixelScale);
    const std::optional<int> height =
        evenPixels(filter.contentRect.height(), filter.pointPixelScale);
    if (!width || !height) {
        throw failure(QCoreApplication::translate(
            "Recorder", "The chosen screen or window is too small to record."));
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

    // The writer, the stream, and the one attached to the other.
    const QString moviePath = UnfinishedRecordings::screenMovie(folder);
    std::shared_ptr<StreamMovieWriter> writer =
        makeMovieWriter(moviePath, configuration.width, configuration.height);
    auto relay = std::make_unique<StreamRelay>(m_self, &recording);
    StreamDelegate* delegate = relay.get();
    std::unique_ptr<CaptureStream> made =
        m_platform.makeStream(streamFilter, configuration, delegate);
    std::shared_ptr<CaptureStream> stream(
        made.release(),
        [relay = std::shared_ptr<StreamRelay>(std::move(relay))](CaptureStream* s) { delete s; });
    writer->attach(*stream);
    recording.movieWriter = writer;
    recording.stream = stream;
    recording.streamConfiguration = configuration;

    // A window's camera is recorded apart, as clips.
    if (m_camera) {
        recording.recordedCamera = !recording.recordingDisplay;
        if (!recording.recordingDisplay) {
            m_cameraController->startClip();
        }
    } else {
        recording.recordedCamera = false;
    }

    // The stream starts.
    const QPointer<Recording> current = &recording;
    co_await stream->startCapture();
    if (!current || current->finishing || current->stream != stream) {
        co_return;
    }

    // Recording: the details kept, the folder watched, the clock, the
    // bubble's first place, the drawing tools and the indicator.
    writeManifest();
    setRecording(true);
    watchWorkingFolder(recording);
    recording.started = HostClock::now();
    recording.placements.clear();
    m_cameraController->moveBubbleOnto(recording.captureRect.toAlignedRect());
    m_cameraController->recordPlacement();
    startPresentationIfReady();
    if (m_indicatorFactory) {
        recording.notch = m_indicatorFactory(*this);
        if (recording.notch) {
            recording.notch->orderFrontRegardless();
        }
    }
    m_timer.start();
}

std::shared_ptr<StreamMovieWriter> Recorder::makeMovieWriter(const QString& path, int width,
                                                             int height) {
    // Called on the writer's queue; the work happens on the main thread, and
    // only while this recording is the current one and still has its writer.
    const QPointer<Recorder> self = m_self;
    const QPointer<Recording> recording = m_current.get();
    auto onMain = [self, recording](auto work) {
        postToMain([self, recording, work = std::move(work)] {
            if (self && recording && recording->movieWriter) {
                work(*self);
            }
        });
    };
    auto geometry = [onMain](auto, QRectF rect) {
        onMain([rect](Recorder& r) { r.writerGeometry(rect); });
    };
    auto started = [onMain](auto, double hostTime) {
        onMain([hostTime](Recorder& r) { r.writerStarted(hostTime); });
    };
    auto failed = [onMain, recording](auto, const Error& error) {
        onMain([error, recording](Recorder& r) { r.writerFailed(error).start(recording.data()); });
    };
    CapturePlatform* platform = &m_platform;
    auto files = [platform](const QString& file) { return platform->makeMovieFileWriter(file); };
    auto writer =
        StreamMovieWriter::create(path, width, height, m_fps, geometry, started, failed, files);
    writer->setDroppedHandler([onMain](auto, int64_t lost, int64_t total) {
        onMain([lost, total](Recorder& r) { r.writerDropped(lost, total); });
    });
    return writer;
}

void Recorder::failCapture(const Error& error) {
    setError(error.description());
    m_platform.picker().setActive(false);
    closeIndicator();
    m_presenter->close();
    if (m_cameraController->hasClipOutput()) {
        m_cameraController->stopClip();
    }
    m_cameraController->shutDown(true);
    m_cameraController->release();
    if (m_current) {
        m_current->stream.reset();
        m_current->movieWriter.reset();
        // Nothing was recorded into it: a start that failed leaves no folder
        // among the unfinished recordings.
        if (const std::optional<QString> folder = std::exchange(m_current->directory, std::nullopt);
            folder && UnfinishedRecordings::contains(UnfinishedRecordings::folder(), *folder)) {
            QDir(*folder).removeRecursively();
        }
    }
    setBusy(false);
}

Task<void> Recorder::streamDidStop(Error error) {
    if (!m_current || !m_current->stream) {
        co_return;
    }
    QString reason = error.description();
    // Nothing on screen shows the sound server going, so the recording says
    // why it ended, and keeps saying so after it is saved.
    if (isStreamStop(error, StreamStopCode::soundServerStopped)) {
        const double seconds = m_recording ? std::trunc(HostClock::now() - m_current->started) : 0;
        reason = QCoreApplication::translate(
                     "Recorder", "The sound server stopped, so the recording ended at %1.")
                     .arg(elapsedText(static_cast<int64_t>(seconds)));
        m_current->endReason = reason;
    }
    setError(reason);
    co_await finish();
}

void Recorder::writerGeometry(QRectF rect) {
    m_current->captureRect = rect;
    m_presenter->updateGeometry(rect);
    m_cameraController->recordPlacement();
}

void Recorder::writerStarted(double hostTime) {
    m_current->annotationClock = AnnotationClock{hostTime, 0};
    m_current->captureStarted = true;
    startPresentationIfReady();
    startInput();
}

void Recorder::startInput() {
    Recording& recording = *m_current;
    if (recording.input || !recording.directory || !recording.streamConfiguration) {
        return;
    }
    // The clicks' positions in the movie's pixels, wherever the recorded
    // window is by then; their times on the movie's clock, none while paused.
    const QPointer<const Recording> clocked = &recording;
    InputRecorder::Mapping mapping;
    mapping.frame =
        QSize(recording.streamConfiguration->width, recording.streamConfiguration->height);
    mapping.mediaTime = [clocked](double host) -> std::optional<double> {
        if (!clocked || clocked->paused()) {
            return std::nullopt;
        }
        return clocked->mediaTime(host);
    };
    mapping.picturePosition = [clocked, frame = mapping.frame](QPoint global) {
        if (!clocked || clocked->captureRect.isEmpty()) {
            return QPointF(-1, -1);
        }
        const QRectF& rect = clocked->captureRect;
        return QPointF((global.x() - rect.x()) * frame.width() / rect.width(),
                       (global.y() - rect.y()) * frame.height() / rect.height());
    };
    recording.input = std::make_unique<InputRecorder>(
        m_shell ? m_shell->watchInput() : nullptr, std::move(mapping), TypedTextSetting::stored(),
        UnfinishedRecordings::inputRecord(*recording.directory));
}

void Recorder::writerDropped(int64_t lost, int64_t total) {
    if (m_current->frameLoss.report(lost, total, HostClock::now()) && m_recording) {
        emit warningChanged();
    }
}

Task<void> Recorder::writerFailed(Error error) {
    setError(error.description());
    if (m_recording) {
        co_await stop();
    }
}

} // namespace quillet
