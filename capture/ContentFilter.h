#pragma once

#include <QRectF>
#include <QString>
#include <cstdint>
#include <vector>

namespace quillet {

// What the platform knows a display or a window by (an X11 window, a RandR
// CRTC, a PipeWire node). Only the platform that made it reads it.
struct SourceID {
    uint64_t value = 0;

    bool isNull() const { return value == 0; }
    bool operator==(const SourceID&) const = default;
};

// A display as the capture service knows it.
struct CaptureDisplay {
    SourceID id;
    QString name; // output name, e.g. "HDMI-1"
    QRectF frame; // global logical pixels, top-left origin
};

// A top-level window as the capture service knows it.
struct CaptureWindow {
    SourceID id;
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
