#pragma once

#include "LinuxCapturePlatform.h"
#include "platform/wayland/PortalContentPicker.h"

namespace quillet {

// Capture on a Wayland session: the desktop's chooser through the portal,
// and streams whose screen part is the portal's PipeWire node. Sound,
// cameras and movies are the shared Linux ones. Main thread.
class WaylandCapturePlatform final : public LinuxCapturePlatform {
public:
    explicit WaylandCapturePlatform(QDBusConnection bus = QDBusConnection::sessionBus());
    ~WaylandCapturePlatform() override;

    ContentPicker& picker() override { return m_picker; }
    ContentFilter displayFilter(const CaptureDisplay& display) override;
    std::unique_ptr<CaptureStream> makeStream(const ContentFilter& filter,
                                              const StreamConfiguration& configuration,
                                              StreamDelegate* delegate) override;
    // No: a Wayland client can neither keep a drawing layer above the other
    // windows nor learn where the recorded window is.
    bool supportsDrawingTools() override { return false; }
    QString drawingToolsUnavailableReason() override;
    // Wayland tells no application where another one's window is: its
    // frames say it stands at the screen's top left.
    QString windowRecordingLimit() override;

private:
    wayland::PortalContentPicker m_picker;
};

} // namespace quillet
