#pragma once

#include <QByteArray>
#include <QRectF>
#include <QString>
#include <functional>

namespace quillet {

// The environment variable that makes a Quillet process the drawing layer of
// the one that started it.
inline constexpr const char* drawingLayerVariable = "QUILLET_DRAWING_LAYER";

// The drawing tools shown by another process, where this one cannot keep a
// layer above every window (a Wayland session, whose Xwayland server can):
// the overlay and the toolbar are there, and so is the input that draws.
// Times in what it hands back are host time (HostClock). Main thread; the
// callbacks come there.
class DrawingLayer {
public:
    virtual ~DrawingLayer() = default;

    // Whether the layer can be shown on this desktop at all.
    virtual bool available() const = 0;
    // Shows the overlay over `rect` (global coordinates) and the toolbar on
    // its monitor, the interact tool selected; an earlier layer goes first.
    // False when it could not start.
    virtual bool start(const QRectF& rect) = 0;
    virtual bool running() const = 0;
    virtual void setGeometry(const QRectF& rect) = 0;
    virtual void setVisible(bool visible) = 0;
    // A tool by its string name ("pen", "interact", ...).
    virtual void select(const QString& tool) = 0;
    // Ends the layer and hands over what was drawn: an "Annotations.json"
    // document in host time, empty when the layer had gone.
    virtual QByteArray finish() = 0;
    // Ends the layer; what was drawn is dropped.
    virtual void close() = 0;

    // The toolbar's stop button; a tool chosen on the toolbar.
    std::function<void()> onStop;
    std::function<void(const QString& tool)> onTool;
};

} // namespace quillet
