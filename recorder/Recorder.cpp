#include "Recorder.h"

#include "CameraController.h"
#include "DeviceList.h"
#include "FolderWatch.h"
#include "RecordingFinisher.h"
#include "UnfinishedList.h"
#include "base/Attempt.h"
#include "base/Awaitables.h"
#include "base/Continuation.h"
#include "base/HostClock.h"
#include "camera/RecordingManifest.h"
#include "capture/CapturePlatform.h"
#include "capture/CaptureStream.h"
#include "capture/ContentPicking.h"
#include "capture/StreamMovieWriter.h"
#include "presentation/PresentationSession.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <cmath>

namespace quillet {

namespace {
template <typename T, typename Signal>
void assign(Recorder* self, T& field, const T& value, Signal signal) {
    if (field == value) {
        return;
    }
    field = value;
    emit(self->*signal)();
}
} // namespace

Recorder::Recorder(CapturePlatform& platform, QObject* parent)
    : QObject(parent)
    , m_platform(platform)
    , m_presenter(std::make_unique<PresentationSession>())
    , m_self(this)
    , m_cameraController(std::make_unique<CameraController>(*this, platform))
    , m_finisher(std::make_unique<RecordingFinisher>(*this, platform))
    , m_devices(std::make_unique<DeviceList>(platform, this))
    , m_unfinishedList(std::make_unique<UnfinishedList>(platform, this)) {
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &Recorder::tick);
    connect(m_cameraController.get(), &CameraController::bubbleRaised, this,
            &Recorder::cameraBubbleRaised);
    connect(m_devices.get(), &DeviceList::changed, this, &Recorder::devicesChanged);
    connect(m_devices.get(), &DeviceList::readFailed, this, &Recorder::setError);
    connect(m_unfinishedList.get(), &UnfinishedList::changed, this, &Recorder::unfinishedChanged);
}

Recorder::~Recorder() {
    // An export under way ends first; the device reads are waited for when
    // the device list goes, so none outlives the platform.
    m_finisher->stopExport();
}

void Recorder::setSaveLocationPrompt(SaveLocationPrompt prompt) {
    m_finisher->setSaveLocationPrompt(std::move(prompt));
}
void Recorder::setFinishPrompt(FinishPrompt prompt) {
    m_finisher->setFinishPrompt(std::move(prompt));
}
void Recorder::setDesktopShell(DesktopShell* shell) {
    m_shell = shell;
    m_cameraController->setDesktopShell(shell);
}
void Recorder::setBubbleObstacles(BubbleObstacles obstacles) {
    m_cameraController->setBubbleObstacles(std::move(obstacles));
}
void Recorder::moveBubbleOffObstacles() {
    m_cameraController->moveBubbleOffObstacles();
}
void Recorder::setSelfCheckMode(bool on) {
    m_finisher->setSelfCheckMode(on);
}

void Recorder::setCaptureDisplay(bool v) {
    assign(this, m_captureDisplay, v, &Recorder::captureDisplayChanged);
    if (!v) {
        setCaptureArea(false);
    }
}
void Recorder::setCaptureArea(bool v) {
    assign(this, m_captureArea, v, &Recorder::captureAreaChanged);
    if (v) {
        setCaptureDisplay(true);
    }
}
void Recorder::setPaused(bool v) {
    assign(this, m_paused, v, &Recorder::pausedChanged);
}
QString Recorder::drawingToolsUnavailable() const {
    return m_platform.drawingToolsUnavailableReason();
}

QString Recorder::windowRecordingLimit() const {
    return m_platform.windowRecordingLimit();
}

void Recorder::setPresentation(bool v) {
    // Never on where the desktop cannot have them.
    if (v && !drawingToolsUnavailable().isEmpty()) {
        return;
    }
    assign(this, m_presentation, v, &Recorder::presentationChanged);
}
void Recorder::setSystemAudio(bool v) {
    assign(this, m_systemAudio, v, &Recorder::systemAudioChanged);
    if (v) {
        inputSwitchedOn(systemAudioUnavailable(), &Recorder::setSystemAudio);
    }
}
void Recorder::setMicrophone(bool v) {
    assign(this, m_microphone, v, &Recorder::microphoneChanged);
    if (v) {
        inputSwitchedOn(microphoneUnavailable(), &Recorder::setMicrophone);
    }
}
void Recorder::setCamera(bool v) {
    assign(this, m_camera, v, &Recorder::cameraChanged);
    if (v) {
        inputSwitchedOn(cameraUnavailable(), &Recorder::setCamera);
    }
}
void Recorder::setCursor(bool v) {
    assign(this, m_cursor, v, &Recorder::cursorChanged);
}
void Recorder::setFps(int v) {
    if (v < 1) {
        return;
    }
    assign(this, m_fps, v, &Recorder::fpsChanged);
}
void Recorder::setMicID(const QString& v) {
    assign(this, m_micID, v, &Recorder::micIDChanged);
}
void Recorder::setCameraID(const QString& v) {
    assign(this, m_cameraID, v, &Recorder::cameraIDChanged);
}
void Recorder::setChangingControls(bool v) {
    assign(this, m_changingControls, v, &Recorder::changingControlsChanged);
}
void Recorder::setBusy(bool v) {
    assign(this, m_busy, v, &Recorder::busyChanged);
}
void Recorder::setRecording(bool v) {
    const QString shown = warning();
    assign(this, m_recording, v, &Recorder::recordingChanged);
    if (warning() != shown) {
        emit warningChanged();
    }
}
void Recorder::setStatus(const QString& v) {
    assign(this, m_status, v, &Recorder::statusChanged);
}
void Recorder::setError(const QString& v) {
    // A null string is "no error"; an empty message still counts as one.
    if (m_error.isNull() == v.isNull() && m_error == v) {
        return;
    }
    m_error = v;
    emit errorChanged();
}
void Recorder::setElapsed(const QString& v) {
    assign(this, m_elapsed, v, &Recorder::elapsedChanged);
}
void Recorder::setProgress(double v) {
    assign(this, m_progress, v, &Recorder::progressChanged);
}

QVariantList Recorder::unfinished() const {
    return m_unfinishedList->entries();
}

void Recorder::refreshUnfinished() {
    m_unfinishedList->refresh(m_busy && m_current && m_current->directory ? *m_current->directory
                                                                          : QString());
}

void Recorder::setLastSaved(const QString& v) {
    assign(this, m_lastSaved, v, &Recorder::lastSavedChanged);
}

void Recorder::setNotice(const QString& text, const QString& keptFolder) {
    if (text == m_notice && keptFolder == m_keptFolder) {
        return;
    }
    m_notice = text;
    m_keptFolder = keptFolder;
    emit noticeChanged();
}

Task<void> Recorder::start() {
    if (m_busy) {
        co_return;
    }
    // What is known to be missing is said before the picker, not after it.
    if (const QString missing = missingInputs(); !missing.isEmpty()) {
        setNotice({});
        setError(missing);
        refreshDevices();
        co_return;
    }
    setBusy(true);
    setError(QString());
    setNotice({});
    setStatus(QCoreApplication::translate("Recorder", "Choose a screen or window in the picker…"));
    m_pickerPending = true;

    ContentPicker& picker = m_platform.picker();
    const PickerMode mode = m_captureArea      ? PickerMode::singleArea
                            : m_captureDisplay ? PickerMode::singleDisplay
                                               : PickerMode::singleWindow;
    PickerConfiguration configuration;
    configuration.allowedModes = {mode};
    configuration.offeredArea = m_lastArea;
    const QString ownID = QGuiApplication::desktopFileName().isEmpty()
                              ? QCoreApplication::applicationName()
                              : QGuiApplication::desktopFileName();
    if (!ownID.isEmpty()) {
        configuration.excludedApplicationIDs = {ownID};
    }
    configuration.allowsChangingSelectedContent = false;
    configuration.showsCursor = m_cursor;
    configuration.framesPerSecond = m_fps;
    picker.setDefaultConfiguration(configuration);
    picker.setActive(true);
    orderOutKeyWindow();

    // Only this presentation's first answer is heard: a later update or
    // cancel cannot reach a capture that is already running.
    const PickerAnswer answer = co_await pickContent(picker, mode);
    m_pickerPending = false;
    switch (answer.kind) {
    case PickerAnswer::Kind::cancelled:
        setBusy(false);
        picker.setActive(false);
        co_return;
    case PickerAnswer::Kind::failed:
        setBusy(false);
        setError(QCoreApplication::translate("Recorder", "Could not open capture picker: ") +
                 answer.error->description());
        picker.setActive(false);
        co_return;
    case PickerAnswer::Kind::picked:
        break;
    }
    if (answer.filter.area) {
        m_lastArea = answer.filter.area;
    }
    // Nothing is made before the countdown reaches zero: a cancel leaves no
    // working folder.
    if (!co_await countDown(answer.filter.contentRect.toAlignedRect())) {
        setBusy(false);
        picker.setActive(false);
        co_return;
    }
    co_await beginCapture(answer.filter);
}

Task<bool> Recorder::countDown(QRect over) {
    std::unique_ptr<RecordingCountdown> countdown =
        m_countdownFactory ? m_countdownFactory(over) : nullptr;
    if (!countdown) {
        co_return true;
    }
    m_countdown = std::move(countdown);
    setStatus(QStringLiteral("Starting…"));
    const bool reached = co_await withContinuation<bool>([this](Resumer<bool> resumer) {
        m_countdown->run([resumer](bool zero) { resumer.resume(zero); });
    });
    // It may still be inside its own answer: it goes once that returned.
    QTimer::singleShot(0, this,
                       [gone = std::shared_ptr<RecordingCountdown>(std::move(m_countdown))] {});
    co_return reached;
}

Task<void> Recorder::pause() {
    if (!m_recording || !m_current || m_paused || m_changingControls ||
        !m_current->captureStarted) {
        co_return;
    }
    Recording& recording = *m_current;
    const double now = HostClock::now();
    recording.pauses.push_back({now, std::nullopt});
    m_cameraController->endClipForPause();
    if (recording.movieWriter) {
        recording.movieWriter->pause(now);
    }
    setPaused(true);
    m_statusBeforePause = m_status;
    setStatus(QCoreApplication::translate("Recorder", "Paused"));
    tick();
    writeManifest();
    co_await pauseStream(true);
}

Task<void> Recorder::resume() {
    if (!m_recording || !m_current || !m_paused || m_changingControls) {
        co_return;
    }
    Recording& recording = *m_current;
    const double now = HostClock::now();
    if (recording.paused()) {
        recording.pauses.back().end = now;
    }
    if (recording.movieWriter) {
        recording.movieWriter->resume(now);
    }
    setPaused(false);
    setStatus(m_statusBeforePause);
    writeManifest();
    const QPointer<Recording> resumed = m_current.get();
    co_await pauseStream(false);
    if (resumed && resumed == m_current.get()) {
        co_await m_cameraController->resumeClip();
    }
}

Task<void> Recorder::pauseStream(bool paused) {
    if (!m_current || !m_current->stream || !m_current->streamConfiguration) {
        co_return;
    }
    setChangingControls(true);
    const Recording::CaptureHold hold = m_current->holdCapture();
    const QPointer<Recording> recording = m_current.get();
    StreamConfiguration changed = *m_current->streamConfiguration;
    changed.paused = paused;
    // A stream that cannot stop reading costs its reads; the writer cuts
    // what it delivers all the same.
    const std::optional<Error> refused =
        co_await failureOf(hold.stream->updateConfiguration(changed));
    if (recording && recording->stream == hold.stream && !refused) {
        recording->streamConfiguration = changed;
    }
    setChangingControls(false);
}

void Recorder::pauseTask() {
    pause().start(this);
}
void Recorder::resumeTask() {
    resume().start(this);
}
void Recorder::togglePauseTask() {
    (m_paused ? resume() : pause()).start(this);
}

Task<void> Recorder::stop() {
    // The indicator's stop and --stop cancel a countdown: nothing is written.
    if (m_countdown) {
        m_countdown->cancel();
        co_return;
    }
    if (!m_recording || !m_current) {
        co_return;
    }
    Recording& recording = *m_current;
    recording.recordingStopHostTime = HostClock::now();
    if (recording.paused()) {
        recording.pauses.back().end = *recording.recordingStopHostTime;
    }
    setPaused(false);
    recording.cameraClipEnd = recording.mediaTime(*recording.recordingStopHostTime);
    recording.annotationTimeline = m_presenter->finish();

    setRecording(false);
    m_timer.stop();
    closeIndicator();
    setStatus(QCoreApplication::translate("Recorder", "Finishing recording…"));

    const bool movieOutput = m_cameraController->hasClipOutput();
    if (movieOutput) {
        m_cameraController->stopClip();
    }
    m_cameraController->shutDown(!movieOutput || recording.cameraFinished);

    if (const Recording::CaptureHold hold = recording.holdCapture(); hold.stream) {
        if (auto failed = co_await failureOf(hold.stream->stopCapture())) {
            setError(failed->description());
        }
    }
    co_await finish();
}

Task<void> Recorder::stopForExit() {
    m_sessionEnding = true;
    if (m_recording) {
        co_await stop();
    } else if (m_current && m_current->finishing) {
        // A finish under way keeps its files; it is not waited for, and an
        // export stops and removes what it had written.
        m_finisher->stopExport();
        co_return;
    }
}

void Recorder::startTask() {
    start().start(this);
}
void Recorder::stopTask() {
    stop().start(this);
}
void Recorder::toggleInputTask(CaptureInput input) {
    toggleInput(input).start(this);
}
void Recorder::updatePreviewTask() {
    updatePreview().start(this);
}

void Recorder::resetAfterSave() {
    setPresentation(false);
    m_presenter->close();
    if (m_current) {
        m_current->annotationTimeline = {};
    }
    setCamera(false);
    setMicrophone(false);
    // Back to how Quillet starts: the next recording has sound and the cursor
    // unless the user says otherwise.
    setSystemAudio(true);
    setCursor(true);
    setMicID(QString());
    setCameraID(QString());
    setFps(30);
    setCaptureDisplay(true);
    setCaptureArea(false);
    m_cameraController->reset();
    if (m_current) {
        m_current->placements.clear();
    }
    setError(QString());
    setNotice({});
}

void Recorder::openPrivacy(const QString& anchor) {
    if (m_platform.openPrivacyPane(anchor)) {
        return;
    }
    // Nothing opened: say why rather than do nothing.
    if (anchor == QLatin1String("Camera")) {
        setNotice(QCoreApplication::translate(
            "Recorder", "This desktop has no camera permission to grant: Quillet can use "
                        "any camera it is allowed to open."));
    } else if (anchor == QLatin1String("Microphone")) {
        setNotice(QCoreApplication::translate(
            "Recorder", "This desktop has no microphone permission to grant: Quillet can "
                        "use any microphone the sound server offers."));
    } else {
        setNotice(QCoreApplication::translate(
            "Recorder", "This desktop has no privacy settings that Quillet knows of."));
    }
}

Error Recorder::failure(const QString& message) {
    return Error(QStringLiteral("Quillet"), 1, message);
}

void Recorder::refreshDevices() {
    m_devices->refresh();
}

QVariantList Recorder::mics() const {
    return m_devices->mics();
}

QVariantList Recorder::cameras() const {
    return m_devices->cameras();
}

QString Recorder::systemAudioUnavailable() const {
    return m_devices->systemAudioUnavailable();
}

QString Recorder::microphoneUnavailable() const {
    return m_devices->microphoneUnavailable();
}

QString Recorder::cameraUnavailable() const {
    return m_devices->cameraUnavailable();
}

QString Recorder::missingInputs() const {
    QStringList sentences;
    const bool sound = !systemAudioUnavailable().isEmpty() && m_systemAudio;
    const bool mic = !microphoneUnavailable().isEmpty() && m_microphone;
    if (sound || mic) {
        // Whole sentences, so that each language words them its own way.
        sentences << (sound && mic
                          ? QCoreApplication::translate(
                                "Recorder", "No sound server is running, so there is no system "
                                            "sound or microphone to record. Turn System sound and "
                                            "Microphone off to record without them.")
                      : sound ? QCoreApplication::translate(
                                    "Recorder",
                                    "No sound server is running, so there is no system sound "
                                    "to record. Turn System sound off to record without it.")
                              : QCoreApplication::translate(
                                    "Recorder",
                                    "No sound server is running, so there is no microphone "
                                    "to record. Turn Microphone off to record without it."));
    }
    if (m_camera && !cameraUnavailable().isEmpty()) {
        sentences << cameraUnavailable() + QLatin1Char(' ') +
                         QCoreApplication::translate("Recorder",
                                                     "Turn Camera off to record without it.");
    }
    return sentences.join(QLatin1Char(' '));
}

void Recorder::inputSwitchedOn(const QString& reason, void (Recorder::*setter)(bool)) {
    if (m_busy || reason.isEmpty()) {
        return;
    }
    (this->*setter)(false);
    setError(reason);
}

QString Recorder::elapsedText(int64_t seconds) {
    if (seconds < 0) {
        seconds = 0;
    }
    return QString::asprintf("%02lld:%02lld", static_cast<long long>(seconds / 60),
                             static_cast<long long>(seconds % 60));
}

void Recorder::tick() {
    if (!m_current) {
        return;
    }
    // The time is held while paused.
    const double now = HostClock::now();
    const double seconds = std::trunc(now - m_current->started - m_current->pausedBefore(now));
    setElapsed(elapsedText(static_cast<int64_t>(seconds)));
    if (m_current->frameLoss.tick(now)) {
        emit warningChanged();
    }
    if (m_current->folderWatch) {
        m_current->folderWatch->check();
    }
}

QString Recorder::warning() const {
    return m_recording && m_current && m_current->frameLoss.warning() ? FrameLoss::warningText()
                                                                      : QString();
}

void Recorder::watchWorkingFolder(Recording& recording) {
    if (!recording.directory) {
        return;
    }
    const QPointer<Recording> watched = &recording;
    recording.folderWatch =
        std::make_unique<FolderWatch>(*recording.directory, [self = m_self, watched] {
            if (self) {
                self->workingFolderLost(watched).start(self.data());
            }
        });
    recording.folderWatch->check();
}

Task<void> Recorder::workingFolderLost(QPointer<Recording> recording) {
    if (!recording || recording != m_current.get() || !m_recording || recording->finishing) {
        co_return;
    }
    // Nothing of it can be kept: stopped at once, and said so.
    recording->folderLost = true;
    setError(QCoreApplication::translate(
        "Recorder", "The recording's folder was removed, so the recording could not be kept."));
    co_await stop();
}

void Recorder::closeIndicator() {
    if (m_current && m_current->notch) {
        m_current->notch->close();
        m_current->notch.reset();
    }
}

void Recorder::orderOutKeyWindow() {
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->hide();
    }
    QWindow* key = QGuiApplication::focusWindow();
    if (!key) {
        return;
    }
    // A widget's window is hidden through its widget, so the two agree.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowHandle() == key) {
            widget->hide();
            return;
        }
    }
    key->hide();
}

void Recorder::startPresentationIfReady() {
    const Recording* recording = m_current.get();
    if (!m_recording || !recording || !recording->captureStarted || !m_presentation ||
        !recording->annotationClock || !recording->directory) {
        return;
    }
    if (m_presenter->hasCanvas()) {
        m_presenter->setVisible(true);
        return;
    }
    QPointer<Recorder> self = this;
    m_presenter->onStop = [self] {
        if (self) {
            self->stopTask();
        }
    };
    // The drawings are on the movie's clock, the pauses left out.
    const QPointer<const Recording> clocked = recording;
    m_presenter->start(
        recording->captureRect, *recording->directory + QStringLiteral("/Annotations.json"), true,
        [clocked](double host) { return clocked ? clocked->mediaTime(host).value_or(0) : 0.0; });
}

Task<void> Recorder::updatePreview() {
    return m_cameraController->updatePreview();
}

Task<void> Recorder::finish() {
    if (!m_current || m_current->finishing || !m_current->directory || !m_busy) {
        co_return;
    }
    Recording& recording = *m_current;
    recording.finishing = true;
    if (!recording.recordingStopHostTime) {
        recording.recordingStopHostTime = HostClock::now();
    }

    // The capture ended without a stop request.
    if (m_recording) {
        recording.cameraClipEnd = recording.mediaTime(HostClock::now());
        recording.annotationTimeline = m_presenter->finish();
    }
    if (recording.input) {
        recording.input->stop();
    }

    // The live parts close; the camera's file completes.
    m_presenter->close();
    setRecording(false);
    m_timer.stop();
    // Held open, the folder would keep its file system busy.
    recording.folderWatch.reset();
    closeIndicator();
    const bool movieOutput = m_cameraController->hasClipOutput();
    if (movieOutput) {
        m_cameraController->stopClip();
    }
    m_platform.picker().setActive(false);
    m_cameraController->shutDown(movieOutput ? recording.cameraFinished : true);
    co_await m_cameraController->waitForFile();
    m_cameraController->shutDown(true);
    recording.cameraReleasedBeforeExport = true;

    co_await m_finisher->finish(recording);
    endFinishing();
}

void Recorder::finishUnfinishedTask(const QString& folder) {
    finishUnfinished(folder).start(this);
}

Task<void> Recorder::finishUnfinished(QString folder) {
    if (m_busy) {
        co_return;
    }
    setBusy(true);
    setError(QString());
    setNotice({});
    setStatus(QCoreApplication::translate("Recorder", "Finishing recording…"));
    m_current = std::make_unique<Recording>();
    Recording& recording = *m_current;
    recording.directory = folder;
    recording.finishing = true;
    QPointer<Recording> alive = &recording;
    co_await m_finisher->finishFromFolder(recording);
    if (alive) {
        endFinishing();
    }
    refreshUnfinished();
}

void Recorder::writeManifest() {
    if (!m_current || !m_current->directory) {
        return;
    }
    const Recording& recording = *m_current;
    RecordingManifest manifest;
    manifest.display = recording.recordingDisplay;
    manifest.fps = recording.fps;
    manifest.started = recording.startedAt;
    manifest.clips = recording.cameraClips;
    manifest.placements = recording.placements;
    for (const Recording::Pause& pause : recording.pauses) {
        const double at = recording.mediaTime(pause.start).value_or(0);
        manifest.pauses.push_back(
            {at, pause.end ? std::optional<double>(*pause.end - pause.start) : std::nullopt});
    }
    // Only a later finish from the folder needs it: the recording goes on,
    // and the user hears that its details are missing.
    try {
        manifest.write(*recording.directory);
        m_current->manifestFailure.reset();
    } catch (...) {
        const QString text =
            QCoreApplication::translate("Recorder", "The recording's details were not kept: ") +
            Error::from(std::current_exception()).description();
        m_current->manifestFailure = failure(text);
        setError(text);
    }
}

void Recorder::endFinishing() {
    setBusy(false);
    if (m_current) {
        m_current->streamConfiguration.reset();
        m_current->stream.reset();
    }
    setChangingControls(false);
    if (m_current) {
        m_current->movieWriter.reset();
        m_current->recordedCamera = false;
    }
    m_cameraController->release();
    setElapsed(QStringLiteral("00:00"));
}

} // namespace quillet
