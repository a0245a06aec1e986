#pragma once

#include "capture/CapturePlatform.h"
#include "platform/x11/X11ContentPicker.h"

namespace quillet {

// The capture and media services of a Linux desktop: X11 for the picker and
// the screen, PulseAudio for sound, V4L2 for cameras, FFmpeg for movies.
// Create it on the main thread once the Qt application exists.
class LinuxCapturePlatform : public CapturePlatform {
public:
    LinuxCapturePlatform();
    ~LinuxCapturePlatform() override;

    ContentPicker& picker() override { return m_picker; }
    ContentFilter displayFilter(const CaptureDisplay& display) override;
    std::unique_ptr<CaptureStream> makeStream(const ContentFilter& filter,
                                              const StreamConfiguration& configuration,
                                              StreamDelegate* delegate) override;
    std::unique_ptr<MovieFileWriter> makeMovieFileWriter(const QString& path) override;
    Task<double> loadDuration(const QString& path) override;
    std::shared_ptr<MediaServices> mediaServices() override { return m_media; }

    Task<bool> requestAccess(MediaType type) override;
    std::vector<CaptureDevice> microphones() override;
    std::vector<CaptureDevice> cameras() override;

    bool supportsDrawingTools() override;
    void openPrivacyPane(const QString& anchor) override;

private:
    x11::X11ContentPicker m_picker;
    std::shared_ptr<MediaServices> m_media;
};

} // namespace quillet
