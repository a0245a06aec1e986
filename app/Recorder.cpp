#include "Recorder.h"

#include "capture/CapturePlatform.h"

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

Recorder::Recorder(CapturePlatform& platform, QObject* parent) : QObject(parent), m_platform(platform) {}

Recorder::~Recorder() = default;

void Recorder::setCaptureDisplay(bool v) { assign(this, m_captureDisplay, v, &Recorder::captureDisplayChanged); }
void Recorder::setPresentation(bool v) { assign(this, m_presentation, v, &Recorder::presentationChanged); }
void Recorder::setSystemAudio(bool v) { assign(this, m_systemAudio, v, &Recorder::systemAudioChanged); }
void Recorder::setMicrophone(bool v) { assign(this, m_microphone, v, &Recorder::microphoneChanged); }
void Recorder::setCamera(bool v) { assign(this, m_camera, v, &Recorder::cameraChanged); }
void Recorder::setCursor(bool v) { assign(this, m_cursor, v, &Recorder::cursorChanged); }
void Recorder::setFps(int v) { assign(this, m_fps, v, &Recorder::fpsChanged); }
void Recorder::setMicID(const QString& v) { assign(this, m_micID, v, &Recorder::micIDChanged); }
void Recorder::setCameraID(const QString& v) { assign(this, m_cameraID, v, &Recorder::cameraIDChanged); }
void Recorder::setChangingControls(bool v) {
    assign(this, m_changingControls, v, &Recorder::changingControlsChanged);
}
void Recorder::setBusy(bool v) { assign(this, m_busy, v, &Recorder::busyChanged); }
void Recorder::setRecording(bool v) { assign(this, m_recording, v, &Recorder::recordingChanged); }
void Recorder::setStatus(const QString& v) { assign(this, m_status, v, &Recorder::statusChanged); }
void Recorder::setError(const QString& v) { assign(this, m_error, v, &Recorder::errorChanged); }
void Recorder::setElapsed(const QString& v) { assign(this, m_elapsed, v, &Recorder::elapsedChanged); }
void Recorder::setLastSaved(const QString& v) { assign(this, m_lastSaved, v, &Recorder::lastSavedChanged); }

Task<void> Recorder::start() { co_return; }
Task<void> Recorder::stop() { co_return; }
Task<void> Recorder::toggleInput(CaptureInput) { co_return; }
Task<void> Recorder::updatePreview() { co_return; }

void Recorder::startTask() { start().start(this); }
void Recorder::stopTask() { stop().start(this); }
void Recorder::toggleInputTask(CaptureInput input) { toggleInput(input).start(this); }
void Recorder::updatePreviewTask() { updatePreview().start(this); }

void Recorder::resetAfterSave() {}
void Recorder::openPrivacy(const QString& anchor) { m_platform.openPrivacyPane(anchor); }

Error Recorder::failure(const QString& message) { return Error(QStringLiteral("Quillet"), 1, message); }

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

} // namespace quillet
