#pragma once

#include "base/Error.h"

#include <QString>
#include <memory>
#include <optional>

namespace quillet {

class CameraClipOutput;

// How a clip ended.
struct CameraClipEnd {
    // Absent when the clip was stopped as asked and its file is complete.
    std::optional<Error> error;
    // The file is a whole movie up to where the clip ended, even though an
    // error came with it (the camera went away mid-clip: the file holds
    // everything up to then). A caller that keeps such clips treats the error
    // as a note, not as a failure. Always true without an error.
    bool fileComplete = true;
};

// Told what happens to one recording of a clip output. Both calls arrive on
// the output's own thread (never the main thread, never the capture thread);
// hop to the main thread before touching any state. The delegate must not
// destroy the output from inside a call.
class CameraClipDelegate {
public:
    virtual ~CameraClipDelegate() = default;
    // The file exists and its first frame is written. `firstFrameHostTime` is
    // when the camera took that frame (HostClock): the clip's time 0 and its
    // start. Not called when the recording fails before its first frame.
    virtual void clipDidBeginRecording(CameraClipOutput& output, const QString& path,
                                       double firstFrameHostTime) = 0;
    // Exactly once per startRecording, after the file is complete or has
    // failed, and after clipDidBeginRecording if that came.
    virtual void clipDidFinishRecording(CameraClipOutput& output, const QString& path,
                                        const CameraClipEnd& end) = 0;
};

// Writes the pictures of its camera session into clip files, one recording
// at a time. Call it from one thread (the main thread). The file is a
// QuickTime movie whose times start at 0 at its first frame; it is kept
// playable on disk while it records, so a killed process loses at most the
// last second.
class CameraClipOutput {
public:
    // Destroying the output while it records completes the file (and waits
    // for it) without telling the delegate.
    virtual ~CameraClipOutput() = default;

    // Starts a new clip at `path`, from the next picture of the session on.
    // Never throws: a file that cannot be created, a camera that fails and
    // every other failure arrive as clipDidFinishRecording with an error.
    // The delegate is kept until that call. Ignored (its delegate hears
    // nothing) while a recording runs or finishes.
    virtual void startRecording(const QString& path,
                                std::shared_ptr<CameraClipDelegate> delegate) = 0;
    // Ends the clip at this moment: later pictures are not written. Returns
    // at once; the file is completed on the output's thread, then the
    // delegate hears clipDidFinishRecording. A clip that got no picture ends
    // with CameraErrorCode::noPicture and leaves no file. Does nothing when
    // no recording runs.
    virtual void stopRecording() = 0;
    // From startRecording until the finish has been reported.
    virtual bool isRecording() const = 0;
};

} // namespace quillet
