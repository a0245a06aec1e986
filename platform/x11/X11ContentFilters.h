#pragma once

#include "ScreenMapping.h"
#include "X11Displays.h"
#include "X11Windows.h"
#include "capture/ContentFilter.h"

namespace quillet::x11 {

CaptureDisplay captureDisplay(const X11Display& display, const ScreenMapping& mapping);
CaptureWindow captureWindow(const X11Window& window, const ScreenMapping& mapping);

// What the picker delivers for a display or a window.
ContentFilter displayContentFilter(const X11Display& display, const ScreenMapping& mapping);
ContentFilter windowContentFilter(const X11Window& window, const ScreenMapping& mapping);

// A filter for a whole display that leaves no window out (X11 cannot leave
// windows out of a display anyway). The scale comes from the Qt screen of the
// same name. Main thread only.
ContentFilter wholeDisplayFilter(const CaptureDisplay& display);

} // namespace quillet::x11
