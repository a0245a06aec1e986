#pragma once

#include "LinuxCapturePlatform.h"
#include "platform/x11/X11ContentPicker.h"

namespace quillet {

class DesktopShell;

// Capture on an X11 session: our own picker overlay, and streams whose
// screen part is read from the X server. Main thread.
class X11CapturePlatform final : public LinuxCapturePlatform {
public:
    // The shell must outlive the platform.
    explicit X11CapturePlatform(DesktopShell& shell);
    ~X11CapturePlatform() override;

    ContentPicker& picker() override { return m_picker; }
    ContentFilter displayFilter(const CaptureDisplay& display) override;
    std::unique_ptr<CaptureStream> makeStream(const ContentFilter& filter,
                                              const StreamConfiguration& configuration,
                                              StreamDelegate* delegate) override;
    bool supportsDrawingTools() override;

private:
    DesktopShell& m_shell;
    x11::X11ContentPicker m_picker;
};

} // namespace quillet
