// Switching inputs while a recording runs.
#include "CameraController.h"
#include "Recorder.h"
#include "base/Attempt.h"
#include "capture/CapturePlatform.h"
#include "capture/CaptureStream.h"
#include "capture/StreamMovieWriter.h"
#include "presentation/PresentationSession.h"

#include <QCoreApplication>

namespace quillet {

Task<void> Recorder::toggleInput(CaptureInput input) {
    if (!m_recording || m_changingControls || !m_current || !m_current->stream ||
        !m_current->streamConfiguration) {
        co_return;
    }
    setChangingControls(true);
    // Held, so it stays alive across the waits below.
    const Recording::CaptureHold hold = m_current->holdCapture();
    const std::shared_ptr<CaptureStream>& stream = hold.stream;
    const QPointer<Recording> recording = m_current.get();
    const auto sameRecording = [this, &recording, &stream] {
        return m_recording && recording && recording->stream == stream;
    };

    if (input == CaptureInput::camera) {
        co_await m_cameraController->toggle(recording);
        setChangingControls(false);
        co_return;
    }
    // The drawing tools change no stream setting: the session is shown or
    // hidden, or, without a compositing manager, refused.
    if (input == CaptureInput::presentation) {
        if (m_presentation) {
            setPresentation(false);
            m_presenter->setVisible(false);
        } else if (!m_platform.supportsDrawingTools()) {
            setError(QCoreApplication::translate(
                "Recorder", "Presentation tools require a compositing window manager."));
            setChangingControls(false);
            co_return;
        } else {
            setPresentation(true);
            startPresentationIfReady();
        }
        setError(QString());
        setChangingControls(false);
        co_return;
    }

    if (input == CaptureInput::microphone && !m_microphone) {
        const Attempt<bool> access = co_await attempt(m_platform.requestAccess(MediaType::audio));
        if (!access.value.value_or(false)) {
            if (sameRecording()) {
                setError(access.error ? access.error->description()
                                      : QCoreApplication::translate(
                                            "Recorder", "Microphone permission was denied."));
            }
            setChangingControls(false);
            co_return;
        }
    }
    if (!sameRecording()) {
        setChangingControls(false);
        co_return;
    }

    // The change is made on a copy: the recorder's configuration only ever
    // holds what the stream has accepted, so a refusal needs no undoing.
    StreamConfiguration changed = *recording->streamConfiguration;
    switch (input) {
    case CaptureInput::systemAudio:
        changed.capturesAudio = !m_systemAudio;
        break;
    case CaptureInput::microphone:
        changed.captureMicrophone = !m_microphone;
        break;
    case CaptureInput::cursor:
        changed.showsCursor = !m_cursor;
        break;
    case CaptureInput::camera:
    case CaptureInput::presentation:
        break;
    }

    const std::optional<Error> refused = co_await failureOf(stream->updateConfiguration(changed));
    if (sameRecording()) {
        if (refused) {
            setError(refused->description());
        } else {
            recording->streamConfiguration = changed;
            setSystemAudio(changed.capturesAudio);
            setMicrophone(changed.captureMicrophone);
            setCursor(changed.showsCursor);
            setError(QString());
        }
    }
    setChangingControls(false);
}

} // namespace quillet
