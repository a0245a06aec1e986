/*
 * Turns X11 display and window records into the filters a capture runs with: the device-pixel
 * rectangle goes through the ScreenMapping to logical coordinates, and the same rectangle selects
 * the scale. The two picker filters build on the capture helpers above them, so ID, name and
 * rectangle are formed in one place. The whole-display filter has no mapping at hand and takes its
 * scale from Qt.
 */
#include "X11ContentFilters.h"

#include <QGuiApplication>
#include <QScreen>

namespace quillet::x11 {

CaptureDisplay captureDisplay(const X11Display& display, const ScreenMapping& mapping) {
    return CaptureDisplay{SourceID{display.crtc}, display.name,
                          mapping.toLogical(display.geometry)};
}

CaptureWindow captureWindow(const X11Window& window, const ScreenMapping& mapping) {
    return CaptureWindow{SourceID{window.client}, window.title, mapping.toLogical(window.frame)};
}

ContentFilter displayContentFilter(const X11Display& display, const ScreenMapping& mapping) {
    ContentFilter filter = ContentFilter::forDisplay(captureDisplay(display, mapping),
                                                     mapping.scaleFor(display.geometry));
    // The picker never offered our own windows, but a root-window grab shows
    // whatever is on the display.
    filter.excludesNoWindows = true;
    return filter;
}

ContentFilter windowContentFilter(const X11Window& window, const ScreenMapping& mapping) {
    return ContentFilter::forWindow(captureWindow(window, mapping), mapping.scaleFor(window.frame));
}

ContentFilter wholeDisplayFilter(const CaptureDisplay& display) {
    double scale = 1.0;
    const auto screens = QGuiApplication::screens();
    for (QScreen* screen : screens) {
        // A lone screen is accepted under any name, since a display listed without RandR is called
        // "screen" whatever Qt calls it. With several screens and no match the scale stays 1.0.
        if (screen->name() == display.name || screens.size() == 1) {
            scale = screen->devicePixelRatio();
            break;
        }
    }
    ContentFilter filter = ContentFilter::forDisplay(display, scale > 0 ? scale : 1.0);
    filter.excludesNoWindows = true;
    return filter;
}

} // namespace quillet::x11
