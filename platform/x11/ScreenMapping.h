#pragma once

#include "X11Displays.h"

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <vector>

namespace quillet::x11 {

// How X11's device pixels relate to Qt's logical pixels, screen by screen.
// Taken on the main thread and copied to the capture threads, which must not
// touch QScreen.
class ScreenMapping {
public:
    struct Screen {
        QString name;
        QRect device;   // root coordinates
        QRectF logical; // Qt's global coordinates
        double scale = 1.0;
    };

    ScreenMapping() = default;
    explicit ScreenMapping(std::vector<Screen> screens)
        : m_screens(std::move(screens)) {}
    // Qt's screens matched with the X server's displays by output name.
    // Main thread only.
    static ScreenMapping current(const std::vector<X11Display>& displays);

    const std::vector<Screen>& screens() const { return m_screens; }

    // The screen holding most of the rectangle (the first one when none does).
    const Screen* screenFor(const QRect& device) const;
    const Screen* screenForLogical(const QPointF& logical) const;

    QRectF toLogical(const QRect& device) const;
    QRect toDevice(const QRectF& logical) const;
    QPoint toDevice(const QPointF& logical) const;
    double scaleFor(const QRect& device) const;

private:
    std::vector<Screen> m_screens;
};

} // namespace quillet::x11
