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

    Task<bool> requestAccess(MediaType type) override;
    std::vector<CaptureDevice> microphones() override;
    std::vector<CaptureDevice> cameras() override;
    std::unique_ptr<DeviceWatch> watchDevices(std::function<void()> changed) override;

    void openPrivacyPane(const QString& anchor) override;
};

} // namespace quillet
