// The camera: choosing and opening it, the bubble and its placements, and
// the clips of a window recording with their media times.
#include "Recorder.h"
#include "base/Attempt.h"
#include "base/Continuation.h"
#include "base/HostClock.h"
#include "camera/CameraFrameSetting.h"
#include "camera/CameraPanel.h"
#include "camera/UnfinishedRecordings.h"
#include "capture/CameraSession.h"
#include "capture/CapturePlatform.h"
#include "capture/InertDesktopShell.h"

#include <QDir>
#include <QTimer>
#include <QUuid>
#include <system_error>
#include <thread>

namespace quillet {

namespace {

// Where the desktop offers no shell, the bubble is an ordinary window.
class NoShell final : public InertDesktopShell {};

QString clipFileName() {
    return QStringLiteral("Camera-%1.mov")
        .arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
}

// A clip output whose writer never finished: its destructor would wait for
// that writer, so it goes on a thread of its own that nobody waits for.
void abandon(std::shared_ptr<CameraClipOutput> output) {
    if (!output) {
        return;
    }
    try {
        std::thread([output = std::move(output)]() mutable { output.reset(); }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: it went here, with the job that never started.
    }
}

} // namespace

// The clip output's reports, from its own thread to the main thread, for the
// recording that started the clip while it is still the current one. One
// relay per clip: the recording keeps the current clip's, so a report of an
// earlier clip (one let go at the bound, whose writer woke up later) is told
// apart by its relay, which it keeps alive.
struct Recorder::ClipRelay final : CameraClipDelegate, std::enable_shared_from_this<ClipRelay> {
    ClipRelay(QPointer<Recorder> recorder, QPointer<Recording> recording)
        : recorder(std::move(recorder))
        , recording(std::move(recording)) {}

    void clipDidBeginRecording(CameraClipOutput&, const QString&,
                               double firstFrameHostTime) override {
        postToMain([self = shared_from_this(), firstFrameHostTime] {
            if (self->recorder && self->recording) {
                self->recorder->cameraClipBegan(self.get(), firstFrameHostTime);
            }
        });
    }
    void clipDidFinishRecording(CameraClipOutput&, const QString& path,
                                const CameraClipEnd& end) override {
        postToMain([self = shared_from_this(), path, end] {
            if (self->recorder && self->recording) {
                self->recorder->cameraClipFinished(self.get(), path, end.error, end.fileComplete);
            }
        });
    }

    const QPointer<Recorder> recorder;
    const QPointer<Recording> recording;
};

double Recorder::mediaTimeNow(double fallback) const {
    const std::optional<double> media =
        m_current ? m_current->mediaTime(HostClock::now()) : std::nullopt;
    return media.value_or(fallback);
}

void Recorder::prepareCamera() {
    // The chosen camera, or the default one when it is gone.
    std::optional<CaptureDevice> device;
    if (!m_cameraID.isEmpty()) {
        for (const CaptureDevice& d : m_platform.cameras()) {
            if (d.uniqueID == m_cameraID) {
                device = d;
                break;
            }
        }
    }
    if (!device) {
        device = m_platform.defaultCamera();
    }
    if (!device) {
        throw failure(QStringLiteral("No camera is connected."));
    }

    std::unique_ptr<CameraSession> session = m_platform.makeCameraSession(*device);
    session->startRunning();
    disconnect(m_moveObserver);
    m_cameraPanel.reset();
    m_session = std::move(session);

    if (!m_shell) {
        // A recorder without a desktop shell (tests) gets a quiet one.
        m_ownShell = std::make_unique<NoShell>();
        m_shell = m_ownShell.get();
    }
    m_cameraPanel = std::make_unique<CameraPanel>(
        *m_session, *m_shell, m_bubbleObstacles ? m_bubbleObstacles() : std::vector<QRect>{});
    m_cameraPanel->orderFront();
    m_bubbleFrame = m_cameraPanel->frame();
    m_moveObserver =
        connect(m_cameraPanel.get(), &CameraPanel::moved, this, &Recorder::bubbleMoved);
    connect(m_cameraPanel.get(), &CameraPanel::pressed, this, &Recorder::cameraBubbleRaised);
    emit cameraBubbleRaised();
}

void Recorder::moveBubbleOffObstacles() {
    if (m_cameraPanel && m_bubbleObstacles) {
        m_cameraPanel->avoid(m_bubbleObstacles());
    }
}

void Recorder::bubbleMoved(QRect frame) {
    // Qt reports the first placement as a move too; only real moves count.
    if (frame == m_bubbleFrame) {
        return;
    }
    m_bubbleFrame = frame;
    recordPlacement();
    // A window manager may raise what it moves.
    emit cameraBubbleRaised();
}

void Recorder::startCamera() {
    if (!m_session) {
        prepareCamera();
    }
    if (!m_session || !m_current || !m_current->directory) {
        throw failure(QStringLiteral("Camera unavailable"));
    }
    Recording& recording = *m_current;
    std::shared_ptr<CameraClipOutput> output = m_session->makeClipOutput();
    if (!output) {
        throw failure(QStringLiteral("Cannot record this camera."));
    }
    recording.movie = output;
    recording.cameraFinished = false;
    recording.cameraRecordingStarted = false;
    recording.cameraError.reset();
    recording.cameraClipStart = mediaTimeNow(0);
    recording.cameraClipEnd.reset();
    recording.cameraFileBound = false;
    const QString path = QDir(*recording.directory).filePath(clipFileName());
    auto relay = std::make_shared<ClipRelay>(m_self, &recording);
    recording.clip = relay;
    output->startRecording(path, std::move(relay));
}

void Recorder::stopCameraMovieOutput() {
    if (m_current && m_current->movie) {
        m_current->movie->stopRecording();
    }
}

void Recorder::releaseCameraCapture() {
    if (m_current) {
        m_current->movie.reset();
    }
    m_session.reset();
}

void Recorder::cameraClipBegan(const ClipRelay* relay, double firstFrameHostTime) {
    if (!m_current || m_current->clip.get() != relay || !m_current->movie) {
        return;
    }
    m_current->cameraRecordingStarted = true;
    // The clip starts where its first picture was taken, not where it was
    // asked to start.
    m_current->cameraClipStart = m_current->mediaTime(firstFrameHostTime).value_or(0);
}

void Recorder::cameraClipFinished(const ClipRelay* relay, const QString& path,
                                  std::optional<Error> error, bool fileComplete) {
    if (!m_current || m_current->clip.get() != relay || !m_current->movie ||
        m_current->cameraFinished) {
        return;
    }
    Recording& recording = *m_current;
    // A camera that went away mid-clip leaves a whole file up to then: the
    // clip is kept, and the user is told why the camera is off.
    if (error && fileComplete) {
        if (m_recording) {
            setError(error->description());
        }
        error.reset();
    }
    const double end = recording.cameraClipEnd.value_or(mediaTimeNow(recording.cameraClipStart));
    std::optional<RecordedCameraClip> clip;
    if (!error) {
        clip = RecordedCameraClip{path, recording.cameraClipStart, end};
    }
    endCameraClip(std::move(error), std::move(clip));
}

void Recorder::endCameraClip(std::optional<Error> error, std::optional<RecordedCameraClip> clip) {
    Recording& recording = *m_current;
    if (error) {
        recording.cameraError = std::move(error);
    }
    if (clip) {
        recording.cameraClips.push_back(std::move(*clip));
        writeManifest();
    }
    shutDownCamera(true);
    recording.cameraFinished = true;
    std::vector<Resumer<void>> waiters;
    waiters.swap(recording.cameraWaiters);
    for (const Resumer<void>& waiter : waiters) {
        waiter.resume();
    }
}

Task<void> Recorder::waitForCameraFile() {
    if (!m_current || !m_current->movie || m_current->cameraFinished) {
        co_return;
    }
    const QPointer<Recording> recording = m_current.get();
    // A camera that never completes its file must not hold the stop for
    // ever: after the bound the clip is left out and the rest goes on. One
    // bound per clip, from the first wait: a stop that comes while the
    // switch-off waits shares it.
    if (!recording->cameraFileBound) {
        recording->cameraFileBound = true;
        const std::weak_ptr<CameraClipDelegate> clip = recording->clip;
        QTimer::singleShot(m_cameraFileTimeout, this, [this, recording, clip] {
            const std::shared_ptr<CameraClipDelegate> waitedFor = clip.lock();
            if (recording && recording == m_current.get() && waitedFor &&
                waitedFor == recording->clip && recording->movie && !recording->cameraFinished) {
                leaveOutCameraClip();
            }
        });
    }
    co_await withContinuation<void>(
        [recording](Resumer<void> resumer) { recording->cameraWaiters.push_back(resumer); });
}

void Recorder::leaveOutCameraClip() {
    Recording& recording = *m_current;
    abandon(std::move(recording.movie));
    recording.cameraClipLeftOut = true;
    setError(cameraClipLeftOutText());
    endCameraClip(std::nullopt, std::nullopt);
}

QString Recorder::cameraClipLeftOutText() {
    return QStringLiteral("The camera clip did not finish in time, so it was left out.");
}

void Recorder::shutDownCamera(bool stopSession) {
    ++m_previewGeneration;
    setCamera(false);
    if (stopSession && m_session) {
        m_session->stopRunning();
    }
    disconnect(m_moveObserver);
    m_cameraPanel.reset();
}

void Recorder::recordPlacement() {
    if (!m_cameraPanel) {
        return;
    }
    // Only a place the user chose is kept: the bubble's own is chosen anew
    // each time, clear of what is on screen then.
    if (!m_cameraPanel->atDefaultPlace()) {
        rememberCameraFrame(m_cameraPanel->frame());
    }
    if (!m_recording || !m_current || !(m_current->captureRect.width() > 0)) {
        return;
    }
    if (auto placement = cameraPlacement(QRectF(m_cameraPanel->frame()), m_current->captureRect,
                                         mediaTimeNow(0))) {
        m_current->placements.push_back(*placement);
        m_manifestTimer.start();
    }
}

Task<void> Recorder::switchCamera(QPointer<Recording> recording) {
    const auto sameRecording = [this, &recording] {
        return m_recording && recording && recording.data() == m_current.get();
    };
    if (m_camera) {
        // Off. A window's running clip ends first: its file completes while
        // the session still feeds it.
        if (!recording->recordingDisplay && recording->movie && !recording->cameraFinished) {
            recording->cameraClipEnd = recording->mediaTime(HostClock::now());
            recording->movie->stopRecording();
            shutDownCamera(false);
            // What the wait brings (a clip left out at the bound) is told.
            setError(QString());
            co_await waitForCameraFile();
            if (sameRecording()) {
                releaseCameraCapture();
            }
            co_return;
        }
        shutDownCamera(true);
        releaseCameraCapture();
        setError(QString());
        co_return;
    }

    // On.
    const Attempt<bool> access = co_await attempt(m_platform.requestAccess(MediaType::video));
    if (!access.value.value_or(false)) {
        if (sameRecording()) {
            setError(QStringLiteral("Camera permission was denied."));
        }
        co_return;
    }
    if (!sameRecording()) {
        co_return;
    }
    try {
        prepareCamera();
        setCamera(true);
        recordPlacement();
        if (!recording->recordingDisplay) {
            recording->recordedCamera = true;
            startCamera();
        }
    } catch (...) {
        const Error error = Error::from(std::current_exception());
        shutDownCamera(true);
        m_session.reset();
        setError(error.description());
        co_return;
    }
    setError(QString());
}

Task<void> Recorder::updatePreview() {
    if (m_busy) {
        co_return;
    }
    const int generation = ++m_previewGeneration;
    disconnect(m_moveObserver);
    m_cameraPanel.reset();
    m_session.reset();
    if (!m_camera) {
        co_return;
    }
    const Attempt<bool> access = co_await attempt(m_platform.requestAccess(MediaType::video));
    if (!access.value.value_or(false)) {
        setError(QStringLiteral("Allow Camera access in your system settings."));
        setCamera(false);
        co_return;
    }
    // A newer request, a shut-down or a recording took over meanwhile.
    if (generation != m_previewGeneration || !m_camera || m_busy) {
        co_return;
    }
    try {
        prepareCamera();
    } catch (...) {
        // Off again, saying why: a switch that shows On beside its failure
        // would promise a camera the recording cannot have.
        setCamera(false);
        setError(Error::from(std::current_exception()).description());
    }
}

} // namespace quillet
