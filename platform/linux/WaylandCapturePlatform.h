#pragma once

#include "LinuxCapturePlatform.h"
#include "capture/DrawingLayer.h"
#include "platform/wayland/PortalContentPicker.h"

namespace quillet {

// Capture on a Wayland session: the desktop's chooser through the portal,
// and streams whose screen part is the portal's PipeWire node. Sound,
// cameras and movies are the shared Linux ones. Main thread.
class WaylandCapturePlatform final : public LinuxCapturePlatform {
public:
    // The drawing tools are there while `drawingLayer` is available.
    explicit WaylandCapturePlatform(QDBusConnection bus = QDBusConnection::sessionBus(),
                                    DrawingLayer* drawingLayer = nullptr);
    ~WaylandCapturePlatform() override;

    ContentPicker& picker() override { return m_picker; }
    ContentFilter displayFilter(const CaptureDisplay& display) override;
    std::unique_ptr<CaptureStream> makeStream(const ContentFilter& filter,
                                              const StreamConfiguration& configuration,
                                              StreamDelegate* delegate) override;
    // A Wayland client cannot keep a drawing layer above the other windows:
    // only through Xwayland, where the session has it.
    bool supportsDrawingTools() override;
    QString drawingToolsUnavailableReason() override;
    // Wayland tells no application where another one's window is: its
    // frames say it stands at the screen's top left.
    QString windowRecordingLimit() override;

    std::shared_ptr<const wayland::RecordedCursor> recordedCursor() const {
        return m_picker.recordedCursor();
    }

private:
    wayland::PortalContentPicker m_picker;
    DrawingLayer* m_drawingLayer = nullptr;
};

} // namespace quillet
