// Switching inputs while a recording runs.
#include "Recorder.h"
#include "capture/CapturePlatform.h"

namespace quillet {

Task<void> Recorder::toggleInput(CaptureInput input) {
    if (!m_recording || m_changingControls || !m_stream || !m_streamConfiguration) {
        co_return;
    }
    setChangingControls(true);
    // Held, so it can be compared (and stays alive) after the waits below.
    const CaptureHold hold = holdCapture();
    const std::shared_ptr<CaptureStream>& stream = hold.stream;
    const auto sameRecording = [this, &stream] { return m_recording && m_stream == stream; };

    // The camera and the drawing tools arrive with their own changes.
    if (input == CaptureInput::camera || input == CaptureInput::presentation) {
        setChangingControls(false);
        co_return;
    }

    if (input == CaptureInput::microphone && !m_microphone) {
        bool granted = false;
        try {
            granted = co_await m_platform.requestAccess(MediaType::audio);
        } catch (...) {
            granted = false;
        }
        if (!granted) {
            if (sameRecording()) {
                setError(QStringLiteral("Microphone permission was denied."));
            }
            setChangingControls(false);
            co_return;
        }
    }
    if (!sameRecording() || !m_streamConfiguration) {
        setChangingControls(false);
        co_return;
    }

    // The change is made on a copy: the recorder's configuration only ever
    // holds what the stream has accepted, so a refusal needs no undoing.
    StreamConfiguration changed = *m_streamConfiguration;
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

    std::optional<Error> refused;
    try {
        co_await stream->updateConfiguration(changed);
    } catch (...) {
        refused = Error::from(std::current_exception());
    }
    if (sameRecording()) {
        if (refused) {
            setError(refused->description());
        } else {
            m_streamConfiguration = changed;
            setSystemAudio(changed.capturesAudio);
            setMicrophone(changed.captureMicrophone);
            setCursor(changed.showsCursor);
            setError(QString());
        }
    }
    setChangingControls(false);
}

} // namespace quillet
