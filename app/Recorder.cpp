#include "Recorder.h"

#include "base/HostClock.h"
#include "capture/CapturePlatform.h"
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
// Writes the field before emitting, so slots read the new value, and stays silent when nothing
// changed, which also ends the loop when a slot sets the same value again.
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
    , m_savePrompt(askWithFileDialog)
    , m_self(this) {
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &Recorder::tick);
}

Recorder::~Recorder() {
    m_platform.picker().removeObserver(this);
    // The stream goes before the writer it feeds.
    m_stream.reset();
    m_movieWriter.reset();
}

void Recorder::setCaptureDisplay(bool v) {
    assign(this, m_captureDisplay, v, &Recorder::captureDisplayChanged);
}
void Recorder::setPresentation(bool v) {
    assign(this, m_presentation, v, &Recorder::presentationChanged);
}
void Recorder::setSystemAudio(bool v) {
    assign(this, m_systemAudio, v, &Recorder::systemAudioChanged);
}
void Recorder::setMicrophone(bool v) {
    assign(this, m_microphone, v, &Recorder::microphoneChanged);
}
void Recorder::setCamera(bool v) {
    assign(this, m_camera, v, &Recorder::cameraChanged);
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
    assign(this, m_recording, v, &Recorder::recordingChanged);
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
void Recorder::setLastSaved(const QString& v) {
    assign(this, m_lastSaved, v, &Recorder::lastSavedChanged);
}

Task<void> Recorder::start() {
    if (m_busy) {
        co_return;
    }
    setBusy(true);
    setError(QString());
    setStatus(QStringLiteral("Choose a screen or window in the picker…"));
    m_pickerPending = true;

    ContentPicker& picker = m_platform.picker();
    picker.removeObserver(this);
    picker.addObserver(this);

    PickerConfiguration configuration;
    configuration.allowedModes = {m_captureDisplay ? PickerMode::singleDisplay
                                                   : PickerMode::singleWindow};
    const QString ownID = QGuiApplication::desktopFileName().isEmpty()
                              ? QCoreApplication::applicationName()
                              : QGuiApplication::desktopFileName();
    if (!ownID.isEmpty()) {
        configuration.excludedApplicationIDs = {ownID};
    }
    configuration.allowsChangingSelectedContent = false;
    picker.setDefaultConfiguration(configuration);
    picker.setActive(true);

    orderOutKeyWindow();
    picker.present(m_captureDisplay ? PickerMode::singleDisplay : PickerMode::singleWindow);
}

Task<void> Recorder::stop() {
    if (!m_recording) {
        co_return;
    }
    m_recordingStopHostTime = HostClock::now();
    m_cameraClipEnd = mediaTime(*m_recordingStopHostTime);
    m_annotationTimeline = m_presenter->finish();

    setRecording(false);
    m_timer.stop();
    closeIndicator();
    setStatus(QStringLiteral("Finishing recording…"));

    const bool movieOutput = hasCameraMovieOutput();
    if (movieOutput) {
        stopCameraMovieOutput();
    }
    shutDownCamera(!movieOutput || m_cameraFinished);

    if (const CaptureHold hold = holdCapture(); hold.stream) {
        std::optional<Error> stopError;
        try {
            co_await hold.stream->stopCapture();
        } catch (...) {
            stopError = Error::from(std::current_exception());
        }
        if (stopError) {
            setError(stopError->description());
        }
    }
    co_await finish();
}

Task<void> Recorder::updatePreview() {
    co_return;
}

// These wrappers let plain callers such as slots, which cannot co_await, launch the coroutines.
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
    m_annotationTimeline = {};
    setCamera(false);
    setMicrophone(false);
    setSystemAudio(false);
    setCursor(false);
    setMicID(QString());
    setCameraID(QString());
    setFps(30);
    setCaptureDisplay(true);
    // The camera panel, the camera session and the bubble's move observer
    // arrive with the camera; there is nothing of theirs to close yet.
    m_placements.clear();
    setError(QString());
}

void Recorder::openPrivacy(const QString& anchor) {
    m_platform.openPrivacyPane(anchor);
}

Error Recorder::failure(const QString& message) {
    return Error(QStringLiteral("Quillet"), 1, message);
}

QVariantList Recorder::mics() const {
    QVariantList list;
    for (const auto& d : m_platform.microphones()) {
        list.append(QVariantMap{{"id", d.uniqueID}, {"name", d.localizedName}});
    }
    return list;
}

QVariantList Recorder::cameras() const {
    QVariantList list;
    for (const auto& d : m_platform.cameras()) {
        list.append(QVariantMap{{"id", d.uniqueID}, {"name", d.localizedName}});
    }
    return list;
}

// Minutes are not carried into hours: 3725 seconds gives "62:05". Negative input shows as "00:00".
QString Recorder::elapsedText(int64_t seconds) {
    if (seconds < 0) {
        seconds = 0;
    }
    return QString::asprintf("%02lld:%02lld", static_cast<long long>(seconds / 60),
                             static_cast<long long>(seconds % 60));
}

void Recorder::tick() {
    const double seconds = std::trunc(HostClock::now() - m_started);
    setElapsed(elapsedText(static_cast<int64_t>(seconds)));
}

std::optional<double> Recorder::mediaTime(double hostTime) const {
    if (!m_annotationClock) {
        return std::nullopt;
    }
    return m_annotationClock->mediaTime(hostTime);
}

void Recorder::closeIndicator() {
    if (m_notch) {
        m_notch->close();
        m_notch.reset();
    }
}

// Hides an open popup first, then whichever window has the focus after that. A focused window that
// belongs to no widget is hidden directly.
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
    if (!m_recording || !m_captureStarted || !m_presentation || !m_annotationClock ||
        !m_directory) {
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
    const AnnotationClock clock = *m_annotationClock;
    m_presenter->start(m_captureRect, *m_directory + QStringLiteral("/Annotations.json"), true,
                       [clock](double host) { return clock.mediaTime(host); });
}

void Recorder::prepareCamera() {}
void Recorder::startCamera() {}
void Recorder::shutDownCamera(bool) {}
Task<void> Recorder::waitForCameraFile() {
    co_return;
}
void Recorder::recordPlacement() {}

} // namespace quillet
