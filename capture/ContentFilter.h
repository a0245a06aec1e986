#pragma once

#include <QRectF>
#include <QString>
#include <cstdint>
#include <vector>

namespace quillet {

// A display as the capture service knows it (a RandR monitor/CRTC).
struct CaptureDisplay {
    uint32_t id = 0; // RandR CRTC
    QString name;    // output name, e.g. "HDMI-1"
    QRectF frame;    // global logical pixels, top-left origin
};

// A top-level window as the capture service knows it.
struct CaptureWindow {
    uint32_t id = 0; // X11 window id of the client window
    QString title;
    QRectF frame; // global logical pixels, top-left origin, without decorations
};

// What a capture stream records: one whole display, or one window alone.
struct ContentFilter {
    enum class Kind { display, window };
    Kind kind = Kind::display;
    // The content's rectangle in global logical pixels ("points").
    QRectF contentRect;
    // Device pixels per logical pixel.
    double pointPixelScale = 1.0;
    std::vector<CaptureDisplay> includedDisplays;
    std::vector<CaptureWindow> includedWindows;
    // Our own windows are left out of what the picker offers, but a display
    // filter made for recording includes every window on it.
    bool excludesNoWindows = true;

    static ContentFilter forDisplay(const CaptureDisplay& display, double scale = 1.0) {
        ContentFilter f;
        f.kind = Kind::display;
        f.contentRect = display.frame;
        f.pointPixelScale = scale;
        f.includedDisplays = {display};
        return f;
    }
    static ContentFilter forWindow(const CaptureWindow& window, double scale = 1.0) {
        ContentFilter f;
        f.kind = Kind::window;
        f.contentRect = window.frame;
        f.pointPixelScale = scale;
        f.includedWindows = {window};
        return f;
    }
};

} // namespace quillet
