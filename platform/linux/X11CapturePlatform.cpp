/*
 * Makes X11 filters and streams, and asks the desktop shell whether drawing overlays can work.
 */
#include "X11CapturePlatform.h"

#include "LinuxCaptureStream.h"
#include "capture/DesktopShell.h"
#include "platform/x11/X11ContentFilters.h"
#include "platform/x11/X11ScreenCapture.h"

namespace quillet {

X11CapturePlatform::X11CapturePlatform(DesktopShell& shell)
    : m_shell(shell) {}

X11CapturePlatform::~X11CapturePlatform() = default;

ContentFilter X11CapturePlatform::displayFilter(const CaptureDisplay& display) {
    return x11::wholeDisplayFilter(display);
}

std::unique_ptr<CaptureStream>
X11CapturePlatform::makeStream(const ContentFilter& filter,
                               const StreamConfiguration& configuration, StreamDelegate* delegate) {
    // Checked before the screen source is created, so a bad configuration never gets that far.
    LinuxCaptureStream::validate(configuration);
    return std::make_unique<LinuxCaptureStream>(
        x11::X11ScreenCapture::forFilter(filter, ScreenSettings::from(configuration)),
        configuration, delegate);
}

// Asked anew on each call, so the answer follows a compositing manager that starts or quits during
// the session.
bool X11CapturePlatform::supportsDrawingTools() {
    // Transparent overlays need a compositing manager to blend them.
    return m_shell.compositingManagerRunning();
}

} // namespace quillet
