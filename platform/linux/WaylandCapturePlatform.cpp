#include "WaylandCapturePlatform.h"

#include "LinuxCaptureStream.h"
#include "platform/wayland/PipeWireScreenSource.h"

#include <QCoreApplication>

namespace quillet {

WaylandCapturePlatform::WaylandCapturePlatform(QDBusConnection bus, DrawingLayer* drawingLayer)
    : m_picker(std::move(bus))
    , m_drawingLayer(drawingLayer) {}

bool WaylandCapturePlatform::supportsDrawingTools() {
    return m_drawingLayer && m_drawingLayer->available();
}

WaylandCapturePlatform::~WaylandCapturePlatform() = default;

ContentFilter WaylandCapturePlatform::displayFilter(const CaptureDisplay& display) {
    // The portal's stream of a monitor already shows every window on it.
    if (auto chosen = m_picker.chosenFilter(display.id)) {
        // Changed on a copy, so the picker's own filter keeps its flag.
        ContentFilter filter = *chosen;
        filter.excludesNoWindows = true;
        return filter;
    }
    // Nothing was chosen for this display, so the filter describes the display alone.
    return ContentFilter::forDisplay(display);
}

QString WaylandCapturePlatform::drawingToolsUnavailableReason() {
    if (supportsDrawingTools()) {
        return {};
    }
    return QCoreApplication::translate(
        "WaylandCapturePlatform",
        "Drawing tools need an X11 session: on Wayland, Quillet cannot keep a "
        "drawing layer above other windows.");
}

QString WaylandCapturePlatform::windowRecordingLimit() {
    return QCoreApplication::translate(
        "WaylandCapturePlatform",
        "Wayland keeps the window's place private: the camera is placed as if "
        "the window filled the top left of the screen");
}

std::unique_ptr<CaptureStream>
WaylandCapturePlatform::makeStream(const ContentFilter& filter,
                                   const StreamConfiguration& configuration,
                                   StreamDelegate* delegate) {
    // The stream's constructor validates too, but only after its arguments are evaluated. Checking
    // first means a bad configuration throws before the choice is taken from the picker.
    LinuxCaptureStream::validate(configuration);
    return std::make_unique<LinuxCaptureStream>(
        std::make_unique<wayland::PipeWireScreenSource>(m_picker.takeChosen(filter),
                                                        ScreenSettings::from(configuration)),
        configuration, delegate);
}

} // namespace quillet
