#pragma once

#include "CameraSession.h"
#include "CaptureDevice.h"
#include "CaptureStream.h"
#include "ContentFilter.h"
#include "ContentPicker.h"
#include "FinishedMovie.h"
#include "MediaServices.h"
#include "MovieFileWriter.h"
#include "base/Task.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace quillet {

// Everything the recorder needs from the desktop's capture and media services.
// The product runs on the Linux backends; tests script their own.
class CapturePlatform {
public:
    virtual ~CapturePlatform() = default;

    virtual ContentPicker& picker() = 0;
    // A filter for the whole display that leaves no window out.
    virtual ContentFilter displayFilter(const CaptureDisplay& display) = 0;
    // Throws Error when the stream cannot be created.
    virtual std::unique_ptr<CaptureStream> makeStream(const ContentFilter& filter,
                                                      const StreamConfiguration& configuration,
                                                      StreamDelegate* delegate) = 0;
    // Throws Error when the file cannot be created.
    virtual std::unique_ptr<MovieFileWriter> makeMovieFileWriter(const QString& path) = 0;
    // Seconds of the movie at path; throws Error when it cannot be read.
    virtual Task<double> loadDuration(const QString& path) = 0;
    // Rewrites, in place, the fragmented movie that a recording which never
    // finished (killed, logged out) left at path as an ordinary one; leaves a
    // complete movie as it is. Throws Error when it cannot be read or
    // rewritten; the file is then unchanged.
    virtual Task<void> completeInterruptedMovie(const QString& path) = 0;
    // Movie assets, compositions and their export. Shared, so an export
    // running on its own threads keeps what it uses.
    virtual std::shared_ptr<MediaServices> mediaServices() = 0;
    // Trimmed movies, WebM and GIF, previews and sound for the finish
    // window; null where there are none, and a finish then only copies the
    // MP4.
    virtual std::shared_ptr<MovieFinishing> movieFinishing() { return nullptr; }

    // Granted when the device or sound server lets us record; refused when
    // it says no. For video, granted when a camera can be opened or there is
    // none at all (opening one then says "No camera is connected."). Throws
    // Error when there is nobody to ask for sound (no sound server).
    virtual Task<bool> requestAccess(MediaType type) = 0;
    // Each asks the sound server or the devices, which takes a round trip or
    // two: any thread, best not the main one.
    virtual std::vector<CaptureDevice> microphones() = 0;
    // Cameras in the platform's order, each with an id unique among them.
    virtual std::vector<CaptureDevice> cameras() = 0;
    // Whether a sound server answers, so there is system sound and a
    // microphone to record at all. Any thread, best not the main one.
    virtual bool soundServerRunning() { return true; }
    // Calls `changed`, on any thread, whenever a microphone or a camera may
    // have come or gone, until the watch is destroyed. Main thread.
    virtual std::unique_ptr<DeviceWatch> watchDevices(std::function<void()> changed) = 0;
    // The camera used when none is chosen: the first of cameras(), if any.
    virtual std::optional<CaptureDevice> defaultCamera() = 0;
    // A session for one of cameras(); the device is opened by startRunning.
    // Throws Error (cameraErrorDomain(), notConnected) when no camera has
    // that id any more.
    virtual std::unique_ptr<CameraSession> makeCameraSession(const CaptureDevice& device) = 0;

    // Transparent drawing overlays need a compositing manager.
    virtual bool supportsDrawingTools() = 0;
    // Why the drawing tools can never work on this desktop, in the user's
    // words (the switch is then off and disabled, with this reason); empty
    // where they can, or where only a missing compositing manager is in the
    // way, which may change.
    virtual QString drawingToolsUnavailableReason() { return {}; }
    // What a window recording cannot do here, in the user's words (for the
    // panel); empty where a window's place on the screen is known.
    virtual QString windowRecordingLimit() { return {}; }
    // Opens the desktop's privacy settings for "Camera" or "Microphone";
    // false where the desktop has none that Quillet knows of.
    virtual bool openPrivacyPane(const QString& anchor) = 0;
};

} // namespace quillet
