#include "CameraController.h"

#include "Recorder.h"
#include "Recording.h"
#include "base/Attempt.h"
#include "base/Continuation.h"
#include "base/HostClock.h"
#include "base/LastRelease.h"
#include "camera/CameraFrameSetting.h"
#include "camera/CameraPanel.h"
#include "camera/UnfinishedRecordings.h"
#include "capture/CameraSession.h"
#include "capture/CapturePlatform.h"
#include "capture/InertDesktopShell.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>
#include <QUuid>

namespace quillet {

namespace {

// Where the desktop offers no shell, the bubble is an ordinary window.
class NoShell final : public InertDesktopShell {};

QString clipFileName() {
    return QStringLiteral("Camera-%1.mov")
        .arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
}

} // namespace

// The clip output's reports, from its own thread to the main thread, for the
// recording that started the clip while it is still the current one. One
// relay per clip: the recording keeps the current clip's, so a report of an
// earlier clip (one let go at the bound, whose writer woke up later) is told
// apart by its relay, which it keeps alive.
struct CameraController::ClipRelay final : CameraClipDelegate,
                                           std::enable_shared_from_this<ClipRelay> {
    ClipRelay(QPointer<CameraController> controller, QPointer<Recording> recording)
        : controller(std::move(controller))
        , recording(std::move(recording)) {}

    void clipDidBeginRecording(CameraClipOutput&, const QString&,
                               double firstFrameHostTime) override {
        postToMain([self = shared_from_this(), firstFrameHostTime] {
            if (self->controller && self->recording) {
                self->controller->clipBegan(self.get(), firstFrameHostTime);
            }
        });
    }
    void clipDidFinishRecording(CameraClipOutput&, const QString& path,
                                const CameraClipEnd& end) override {
        postToMain([self = shared_from_this(), path, end] {
            if (self->controller && self->recording) {
                self->controller->clipFinished(self.get(), path, end.error, end.fileComplete);
            }
        });
    }

    const QPointer<CameraController> controller;
    const QPointer<Recording> recording;
};

CameraController::CameraController(Recorder& recorder, CapturePlatform& platform)
    : QObject(&recorder)
    , m_recorder(recorder)
    , m_platform(platform)
    , m_self(this) {
    m_manifestTimer.setSingleShot(true);
    m_manifestTimer.setInterval(1000);
    connect(&m_manifestTimer, &QTimer::timeout, &m_recorder, &Recorder::writeManifest);
}

CameraController::~CameraController() = default;

Recording* CameraController::current() const {
    return m_recorder.m_current.get();
}

double CameraController::mediaTimeNow(double fallback) const {
    const Recording* recording = current();
    const std::optional<double> media =
        recording ? recording->mediaTime(HostClock::now()) : std::nullopt;
    return media.value_or(fallback);
}

void CameraController::prepare() {
    // The chosen camera, or the default one when it is gone.
    std::optional<CaptureDevice> device;
    if (!m_recorder.cameraID().isEmpty()) {
        for (const CaptureDevice& d : m_platform.cameras()) {
            if (d.uniqueID == m_recorder.cameraID()) {
                device = d;
                break;
            }
        }
    }
    if (!device) {
        device = m_platform.defaultCamera();
    }
    if (!device) {
        throw Recorder::failure(
            QCoreApplication::translate("CameraController", "No camera is connected."));
    }

    std::unique_ptr<CameraSession> session = m_platform.makeCameraSession(*device);
    session->startRunning();
    closeBubble();
    m_session = std::move(session);

    if (!m_shell) {
        // A recorder without a desktop shell (tests) gets a quiet one.
        m_ownShell = std::make_unique<NoShell>();
        m_shell = m_ownShell.get();
    }
    m_panel = std::make_unique<CameraPanel>(
        *m_session, *m_shell, m_bubbleObstacles ? m_bubbleObstacles() : std::vector<QRect>{});
    m_panel->orderFront();
    m_bubbleFrame = m_panel->frame();
    m_moveObserver =
        connect(m_panel.get(), &CameraPanel::moved, this, &CameraController::bubbleMoved);
    connect(m_panel.get(), &CameraPanel::pressed, this, &CameraController::bubbleRaised);
    emit bubbleRaised();
}

void CameraController::moveBubbleOnto(QRect area) {
    if (m_panel) {
        m_panel->moveOnto(area, m_bubbleObstacles ? m_bubbleObstacles() : std::vector<QRect>{});
    }
}

void CameraController::moveBubbleOffObstacles() {
    if (m_panel && m_bubbleObstacles) {
        m_panel->avoid(m_bubbleObstacles());
    }
}

void CameraController::bubbleMoved(QRect frame) {
    // Qt reports the first placement as a move too; only real moves count.
    if (frame == m_bubbleFrame) {
        return;
    }
    m_bubbleFrame = frame;
    recordPlacement();
    // A window manager may raise what it moves.
    emit bubbleRaised();
}

void CameraController::startClip() {
    if (!m_session) {
        prepare();
    }
    if (!m_session || !current() || !current()->directory) {
        throw Recorder::failure(
            QCoreApplication::translate("CameraController", "Camera unavailable"));
    }
    Recording& recording = *current();
    std::shared_ptr<CameraClipOutput> output = m_session->makeClipOutput();
    if (!output) {
        throw Recorder::failure(
            QCoreApplication::translate("CameraController", "Cannot record this camera."));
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

bool CameraController::hasClipOutput() const {
    return current() && current()->movie;
}

void CameraController::stopClip() {
    if (Recording* recording = current(); recording && recording->movie) {
        recording->movie->stopRecording();
    }
}

void CameraController::endClipForPause() {
    Recording* recording = current();
    if (!recording || recording->recordingDisplay || !recording->movie ||
        recording->cameraFinished) {
        return;
    }
    recording->cameraClipEnd = recording->mediaTime(HostClock::now());
    recording->cameraClipPaused = true;
    recording->movie->stopRecording();
}

Task<void> CameraController::resumeClip() {
    const QPointer<Recording> recording = current();
    if (!recording || recording->recordingDisplay || !m_recorder.camera()) {
        co_return;
    }
    if (recording->movie && !recording->cameraFinished) {
        co_await waitForFile();
    }
    if (!recording || recording != current() || !m_recorder.recording() || m_recorder.paused() ||
        !m_recorder.camera() || (recording->movie && !recording->cameraFinished)) {
        co_return;
    }
    try {
        startClip();
    } catch (...) {
        const Error error = Error::from(std::current_exception());
        shutDown(true);
        m_session.reset();
        m_recorder.setError(error.description());
    }
}

void CameraController::release() {
    if (Recording* recording = current()) {
        recording->movie.reset();
    }
    m_session.reset();
}

void CameraController::clipBegan(const ClipRelay* relay, double firstFrameHostTime) {
    Recording* recording = current();
    if (!recording || recording->clip.get() != relay || !recording->movie) {
        return;
    }
    recording->cameraRecordingStarted = true;
    // The clip starts where its first picture was taken, not where it was
    // asked to start.
    recording->cameraClipStart = recording->mediaTime(firstFrameHostTime).value_or(0);
}

void CameraController::clipFinished(const ClipRelay* relay, const QString& path,
                                    std::optional<Error> error, bool fileComplete) {
    if (!current() || current()->clip.get() != relay || !current()->movie ||
        current()->cameraFinished) {
        return;
    }
    Recording& recording = *current();
    // A camera that went away mid-clip leaves a whole file up to then: the
    // clip is kept, and the user is told why the camera is off.
    if (error && fileComplete) {
        if (m_recorder.recording()) {
            m_recorder.setError(error->description());
        }
        error.reset();
    }
    const double end = recording.cameraClipEnd.value_or(mediaTimeNow(recording.cameraClipStart));
    std::optional<RecordedCameraClip> clip;
    if (!error) {
        clip = RecordedCameraClip{path, recording.cameraClipStart, end};
    }
    endClip(std::move(error), std::move(clip));
}

void CameraController::endClip(std::optional<Error> error, std::optional<RecordedCameraClip> clip) {
    Recording& recording = *current();
    if (error) {
        recording.cameraError = std::move(error);
    }
    if (clip) {
        recording.cameraClips.push_back(std::move(*clip));
        m_recorder.writeManifest();
    }
    const bool paused = recording.cameraClipPaused;
    recording.cameraClipPaused = false;
    if (paused) {
        // The output goes; the session and the bubble wait for the resume.
        recording.movie.reset();
    } else {
        shutDown(true);
    }
    recording.cameraFinished = true;
    std::vector<Resumer<void>> waiters;
    waiters.swap(recording.cameraWaiters);
    for (const Resumer<void>& waiter : waiters) {
        waiter.resume();
    }
}

Task<void> CameraController::waitForFile() {
    if (!current() || !current()->movie || current()->cameraFinished) {
        co_return;
    }
    const QPointer<Recording> recording = current();
    // A camera that never completes its file must not hold the stop for
    // ever: after the bound the clip is left out and the rest goes on. One
    // bound per clip, from the first wait: a stop that comes while the
    // switch-off waits shares it.
    if (!recording->cameraFileBound) {
        recording->cameraFileBound = true;
        const std::weak_ptr<CameraClipDelegate> clip = recording->clip;
        QTimer::singleShot(m_fileTimeout, this, [this, recording, clip] {
            const std::shared_ptr<CameraClipDelegate> waitedFor = clip.lock();
            if (recording && recording == current() && waitedFor && waitedFor == recording->clip &&
                recording->movie && !recording->cameraFinished) {
                leaveOutClip();
            }
        });
    }
    co_await withContinuation<void>(
        [recording](Resumer<void> resumer) { recording->cameraWaiters.push_back(resumer); });
}

void CameraController::leaveOutClip() {
    Recording& recording = *current();
    // Its destructor would wait for the writer that never finished.
    m_stuckOutputs.release(std::move(recording.movie));
    recording.cameraClipLeftOut = true;
    m_recorder.setError(clipLeftOutText());
    endClip(std::nullopt, std::nullopt);
}

QString CameraController::clipLeftOutText() {
    return QCoreApplication::translate(
        "CameraController", "The camera clip did not finish in time, so it was left out.");
}

void CameraController::shutDown(bool stopSession) {
    ++m_previewGeneration;
    m_recorder.setCamera(false);
    if (stopSession && m_session) {
        m_session->stopRunning();
    }
    closeBubble();
}

void CameraController::closeBubble() {
    disconnect(m_moveObserver);
    m_panel.reset();
}

void CameraController::reset() {
    closeBubble();
    if (m_session) {
        m_session->stopRunning();
    }
}

void CameraController::recordPlacement() {
    if (!m_panel) {
        return;
    }
    // Only a place the user chose is kept: the bubble's own is chosen anew
    // each time, clear of what is on screen then.
    if (!m_panel->atDefaultPlace()) {
        rememberCameraFrame(m_panel->frame());
    }
    Recording* recording = current();
    if (!m_recorder.recording() || !recording || !(recording->captureRect.width() > 0)) {
        return;
    }
    if (auto placement =
            cameraPlacement(QRectF(m_panel->frame()), recording->captureRect, mediaTimeNow(0))) {
        recording->placements.push_back(*placement);
        m_manifestTimer.start();
    }
}

Task<void> CameraController::toggle(QPointer<Recording> recording) {
    const auto sameRecording = [this, &recording] {
        return m_recorder.recording() && recording && recording.data() == current();
    };
    if (m_recorder.camera()) {
        // Off. A window's running clip ends first: its file completes while
        // the session still feeds it.
        if (!recording->recordingDisplay && recording->movie && !recording->cameraFinished) {
            recording->cameraClipPaused = false;
            recording->cameraClipEnd = recording->mediaTime(HostClock::now());
            recording->movie->stopRecording();
            shutDown(false);
            // What the wait brings (a clip left out at the bound) is told.
            m_recorder.setError(QString());
            co_await waitForFile();
            if (sameRecording()) {
                release();
            }
            co_return;
        }
        shutDown(true);
        release();
        m_recorder.setError(QString());
        co_return;
    }

    // On.
    const Attempt<bool> access = co_await attempt(m_platform.requestAccess(MediaType::video));
    if (!access.value.value_or(false)) {
        if (sameRecording()) {
            m_recorder.setError(
                QCoreApplication::translate("CameraController", "Camera permission was denied."));
        }
        co_return;
    }
    if (!sameRecording()) {
        co_return;
    }
    try {
        prepare();
        m_recorder.setCamera(true);
        recordPlacement();
        if (!recording->recordingDisplay) {
            recording->recordedCamera = true;
            // Switched on while paused, the clip begins with the resume.
            if (!m_recorder.paused()) {
                startClip();
            }
        }
    } catch (...) {
        const Error error = Error::from(std::current_exception());
        shutDown(true);
        m_session.reset();
        m_recorder.setError(error.description());
        co_return;
    }
    m_recorder.setError(QString());
}

Task<void> CameraController::updatePreview() {
    if (m_recorder.busy()) {
        co_return;
    }
    const int generation = ++m_previewGeneration;
    closeBubble();
    m_session.reset();
    if (!m_recorder.camera()) {
        co_return;
    }
    const Attempt<bool> access = co_await attempt(m_platform.requestAccess(MediaType::video));
    if (!access.value.value_or(false)) {
        m_recorder.setError(QCoreApplication::translate(
            "CameraController", "Allow Camera access in your system settings."));
        m_recorder.setCamera(false);
        co_return;
    }
    // A newer request, a shut-down or a recording took over meanwhile.
    if (generation != m_previewGeneration || !m_recorder.camera() || m_recorder.busy()) {
        co_return;
    }
    try {
        prepare();
    } catch (...) {
        // Off again, saying why: a switch that shows On beside its failure
        // would promise a camera the recording cannot have.
        m_recorder.setCamera(false);
        m_recorder.setError(Error::from(std::current_exception()).description());
    }
}

} // namespace quillet
