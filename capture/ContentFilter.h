#pragma once

#include <QRectF>
#include <QString>
#include <cstdint>
#include <optional>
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

// What a capture stream records: one whole display, a rectangle of one, or
// one window alone.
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
    // A display filter that records only this part of its display (global
    // logical pixels, inside the display); none records the whole of it.
    std::optional<QRectF> area;

    static ContentFilter forDisplay(const CaptureDisplay& display, double scale = 1.0) {
        ContentFilter f;
        f.kind = Kind::display;
        f.contentRect = display.frame;
        f.pointPixelScale = scale;
        f.includedDisplays = {display};
        return f;
    }
    // The display filter cropped to `rect`, which is clipped to the display.
    static ContentFilter forArea(const CaptureDisplay& display, const QRectF& rect,
                                 double scale = 1.0) {
        ContentFilter f = forDisplay(display, scale);
        f.contentRect = rect.intersected(display.frame);
        f.area = f.contentRect;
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
