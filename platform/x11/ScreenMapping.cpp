/*
 * Converts between X11 root pixels and Qt's logical pixels. current() builds one entry per X11
 * display, and each conversion picks an entry and works relative to its two origins, so screens of
 * different scale can stand side by side. An empty mapping converts at scale 1.
 */
#include "ScreenMapping.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace quillet::x11 {

ScreenMapping ScreenMapping::current(const std::vector<X11Display>& displays) {
    std::vector<Screen> screens;
    const auto qtScreens = QGuiApplication::screens();
    for (const X11Display& display : displays) {
        Screen s;
        s.name = display.name;
        s.device = display.geometry;
        s.logical = QRectF(display.geometry);
        for (QScreen* q : qtScreens) {
            // A lone Qt screen matches whatever its name. A display without a match keeps its
            // device rectangle as the logical one, at scale 1.
            if (q->name() == display.name || qtScreens.size() == 1) {
                s.scale = q->devicePixelRatio() > 0 ? q->devicePixelRatio() : 1.0;
                s.logical = QRectF(q->geometry());
                break;
            }
        }
        screens.push_back(s);
    }
    return ScreenMapping(std::move(screens));
}

const ScreenMapping::Screen* ScreenMapping::screenFor(const QRect& device) const {
    const Screen* best = nullptr;
    // Starting below zero lets the first screen win even without overlap. While the best overlap
    // is zero, a screen containing the centre takes over, which places empty rectangles too.
    qint64 bestArea = -1;
    for (const Screen& s : m_screens) {
        QRect overlap = s.device.intersected(device);
        qint64 area = overlap.isEmpty() ? 0 : qint64(overlap.width()) * overlap.height();
        if (area > bestArea || (area == 0 && bestArea == 0 && s.device.contains(device.center()))) {
            best = &s;
            bestArea = area;
        }
    }
    return best;
}

const ScreenMapping::Screen* ScreenMapping::screenForLogical(const QPointF& logical) const {
    for (const Screen& s : m_screens) {
        if (s.logical.contains(logical)) {
            return &s;
        }
    }
    // A point outside every screen falls to the first one, so null means that there are no
    // screens.
    return m_screens.empty() ? nullptr : &m_screens.front();
}

QRectF ScreenMapping::toLogical(const QRect& device) const {
    const Screen* s = screenFor(device);
    if (!s) {
        return QRectF(device);
    }
    // With a screen at (3840, 0) in both systems and scale 2, a device rectangle at (4040, 100) of
    // size 400x200 has the offset (100, 50) and becomes (3940, 50) of size 200x100.
    QPointF offset = QPointF(device.topLeft() - s->device.topLeft()) / s->scale;
    return QRectF(s->logical.topLeft() + offset, QSizeF(device.size()) / s->scale);
}

QPoint ScreenMapping::toDevice(const QPointF& logical) const {
    const Screen* s = screenForLogical(logical);
    if (!s) {
        return logical.toPoint();
    }
    QPointF d = (logical - s->logical.topLeft()) * s->scale + QPointF(s->device.topLeft());
    // Rounds to the nearest pixel, where a plain cast would cut 3.75 down to 3.
    return QPoint(static_cast<int>(std::lround(d.x())), static_cast<int>(std::lround(d.y())));
}

QRect ScreenMapping::toDevice(const QRectF& logical) const {
    const Screen* s = screenForLogical(logical.center());
    double scale = s ? s->scale : 1.0;
    QPoint topLeft = toDevice(logical.topLeft());
    return QRect(topLeft, QSize(static_cast<int>(std::lround(logical.width() * scale)),
                                static_cast<int>(std::lround(logical.height() * scale))));
}

double ScreenMapping::scaleFor(const QRect& device) const {
    const Screen* s = screenFor(device);
    return s ? s->scale : 1.0;
}

} // namespace quillet::x11
