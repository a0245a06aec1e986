#pragma once

#include "capture/CapturePlatform.h"

namespace quillet {

// The capture and media services every Linux desktop shares: PulseAudio for
// sound, V4L2 for cameras, FFmpeg for movies. The picker and the screen are
// the session's own (X11, Wayland), in the subclasses. Create it on the main
// thread once the Qt application exists.
class LinuxCapturePlatform : public CapturePlatform {
public:
    LinuxCapturePlatform();
    ~LinuxCapturePlatform() override;

    std::unique_ptr<MovieFileWriter> makeMovieFileWriter(const QString& path) override;
    Task<double> loadDuration(const QString& path) override;
    Task<void> completeInterruptedMovie(const QString& path) override;
    std::shared_ptr<MediaServices> mediaServices() override { return m_media; }
    std::shared_ptr<MovieFinishing> movieFinishing() override { return m_finishing; }

    Task<bool> requestAccess(MediaType type) override;
    std::vector<CaptureDevice> microphones() override;
    // V4L2 capture devices, then the synthetic camera when the environment
    // asks for it (see platform/v4l2/SyntheticCamera.h).
    std::vector<CaptureDevice> cameras() override;
    std::unique_ptr<DeviceWatch> watchDevices(std::function<void()> changed) override;
    std::optional<CaptureDevice> defaultCamera() override;
    std::unique_ptr<CameraSession> makeCameraSession(const CaptureDevice& device) override;

    bool soundServerRunning() override;

    bool openPrivacyPane(const QString& anchor) override;

private:
    std::shared_ptr<MediaServices> m_media;
    std::shared_ptr<MovieFinishing> m_finishing;
};

} // namespace quillet
