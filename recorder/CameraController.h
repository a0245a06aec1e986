#pragma once

#include "base/LastRelease.h"
#include "base/Task.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillet {

class CameraPanel;
class CameraSession;
class CapturePlatform;
class DesktopShell;
class Error;
class Recorder;
class Recording;
struct RecordedCameraClip;

// The camera of the recorder: its session and bubble (the idle preview, or
// the camera of a recording), the bubble's placements over the captured
// area, and the clips of a window recording with their media times. It
// reports into the recorder's properties (camera, error) and into the
// current Recording (clips, placements). Made by the recorder and living as
// long as it; main thread only: the clip output's reports are handed to the
// main thread before they touch anything.
class CameraController : public QObject {
    Q_OBJECT
public:
    CameraController(Recorder& recorder, CapturePlatform& platform);
    ~CameraController() override;

    // The desktop shell the bubble's window is kept on every desktop with;
    // without one it is an ordinary window. Set once by the application.
    void setDesktopShell(DesktopShell* shell) { m_shell = shell; }
    // What the bubble must not cover where it places itself (the panel while
    // shown, the tray's edge), in global coordinates; asked whenever a
    // bubble is made. Set once by the application.
    using BubbleObstacles = std::function<std::vector<QRect>()>;
    void setBubbleObstacles(BubbleObstacles obstacles) { m_bubbleObstacles = std::move(obstacles); }
    // The obstacles changed: a bubble at its own place that they now cover
    // moves to a free corner.
    void moveBubbleOffObstacles();
    // A recording of `area` begins: a bubble at its own place moves onto the
    // monitor that holds most of it.
    void moveBubbleOnto(QRect area);
    // How long a stop waits for a clip's file before it counts the clip as
    // left out.
    void setFileTimeout(std::chrono::milliseconds timeout) { m_fileTimeout = timeout; }

    bool hasSession() const { return m_session != nullptr; }
    CameraPanel* panel() const { return m_panel.get(); }

    // Opens the chosen camera (or the default one when it is gone) and shows
    // its bubble; throws when there is none.
    void prepare();
    // Starts a clip of the current recording into its working folder; the
    // session and bubble are made first when there are none. Throws when the
    // camera cannot record.
    void startClip();
    // Whether the current recording's clip output is still held.
    bool hasClipOutput() const;
    // Asks the current clip to end; its file completes later.
    void stopClip();
    // A window recording's pause ends its running clip where the pause
    // begins, the session and the bubble going on; the resume starts the
    // next clip once that file is there. So every clip is on the movie's
    // paused-out clock, and the composite lines up without a cut of its own.
    void endClipForPause();
    Task<void> resumeClip();
    // Waits for the current clip's file, within the bound from the first
    // wait; a clip whose file does not come in time is left out.
    Task<void> waitForFile();
    // Closes the bubble, and the session too when `stopSession`; the camera
    // switch goes off.
    void shutDown(bool stopSession);
    // Lets go of the clip output and the session.
    void release();
    // The bubble goes without a trace of the recording (after a save).
    void reset();
    // The bubble's frame now as a placement of the current recording.
    void recordPlacement();
    // The camera's branch of the live toggles: a running clip ends (and its
    // file is waited for), or the camera opens and a window's clip starts.
    // changingControls is the caller's.
    Task<void> toggle(QPointer<Recording> recording);
    // The idle preview: the bubble shows while the camera switch is on and
    // nothing records.
    Task<void> updatePreview();

    // What the user reads when a camera clip's file did not finish in time.
    static QString clipLeftOutText();

signals:
    // The bubble was brought to the front, or pressed (which the window
    // manager may answer by raising it): whatever must stay above it is
    // raised again.
    void bubbleRaised();

private:
    struct ClipRelay;
    Recording* current() const;
    void clipBegan(const ClipRelay* relay, double firstFrameHostTime);
    void clipFinished(const ClipRelay* relay, const QString& path, std::optional<Error> error,
                      bool fileComplete);
    // The bound passed: the clip goes without its file, its output is let
    // go off the main thread, and the recording goes on.
    void leaveOutClip();
    void endClip(std::optional<Error> error, std::optional<RecordedCameraClip> clip);
    void bubbleMoved(QRect frame);
    void closeBubble();
    // The media time now, or `fallback` before the first frame.
    double mediaTimeNow(double fallback) const;

    Recorder& m_recorder;
    CapturePlatform& m_platform;
    std::unique_ptr<CameraSession> m_session;
    std::unique_ptr<CameraPanel> m_panel;
    QMetaObject::Connection m_moveObserver;
    QRect m_bubbleFrame;
    BubbleObstacles m_bubbleObstacles;
    DesktopShell* m_shell = nullptr;
    std::unique_ptr<DesktopShell> m_ownShell;
    std::chrono::milliseconds m_fileTimeout{5000};
    // Tells a preview request from a newer one, or from a shut-down.
    int m_previewGeneration = 0;
    // Batches the manifest writes of a bubble being dragged.
    QTimer m_manifestTimer;
    // Made on the main thread, copied by the clip relays.
    QPointer<CameraController> m_self;
    // The clip outputs left out at the bound, let go off the main thread;
    // joined when the controller goes, before the camera session.
    BlockingReleases m_stuckOutputs;
};

} // namespace quillet
