#include "DrawingPanel.h"

#include "base/HostClock.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <cmath>

namespace quillet {

DrawingPanel::DrawingPanel(PresentationSession& session)
    : m_view(session)
    , m_store(this) {
    setSurfaceType(QSurface::RasterSurface);
    setTitle(QCoreApplication::translate("DrawingPanel", "Quillet drawing"));
    // Unmanaged: a managed window's frame would swallow the clicks that
    // should go through, and the window manager would activate us.
    setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
             Qt::BypassWindowManagerHint | Qt::NoDropShadowWindowHint);
    QSurfaceFormat surface = format();
    surface.setAlphaBufferSize(8);
    setFormat(surface);
    m_nextFrame.setSingleShot(true);
    m_nextFrame.setTimerType(Qt::PreciseTimer);
    connect(&m_nextFrame, &QTimer::timeout, this, &DrawingPanel::presentFrame);
}

void DrawingPanel::setFrameRate(double rate) {
    // Zero or a negative rate keeps the previous interval, which also avoids dividing by zero.
    if (rate > 0) {
        m_frameInterval = 1 / rate;
    }
}

DrawingPanel::~DrawingPanel() = default;

void DrawingPanel::needsDisplay() {
    m_stale = true;
    // A hidden window needs no frame, since its next exposure repaints everything. With the timer
    // already running, the pending frame picks up this change too.
    if (!isExposed() || m_nextFrame.isActive()) {
        return;
    }
    // A tick that comes a little early still gets its own frame.
    constexpr double early = 0.002;
    // At 60 frames a second, a change 5 ms after the last frame waits 16.7 - 2 - 5 = 9.7 ms,
    // rounded up to a 10 ms timer.
    const double wait = m_lastFrame + m_frameInterval - early - HostClock::now();
    if (wait > 0) {
        m_nextFrame.start(int(std::ceil(wait * 1000)));
    } else {
        presentFrame();
    }
}

void DrawingPanel::presentFrame() {
    // An exposure or resize may have painted the change while the timer ran, and the window may
    // have been hidden.
    if (!m_stale || !isExposed()) {
        return;
    }
    m_stale = false;
    m_lastFrame = HostClock::now();
    const QRegion changed = m_view.changes(size(), devicePixelRatio());
    if (!changed.isEmpty()) {
        render(changed);
    }
}

void DrawingPanel::exposeEvent(QExposeEvent*) {
    if (isExposed()) {
        // everything() takes in the pending change as well, so a timer still running finds nothing
        // left to do.
        m_stale = false;
        render(m_view.everything(size(), devicePixelRatio()));
    }
}

void DrawingPanel::refresh() {
    if (isExposed()) {
        m_stale = false;
        render(m_view.everything(size(), devicePixelRatio()));
    }
}

void DrawingPanel::hideEvent(QHideEvent*) {
    // A frame still due would paint a session that has moved on (closed,
    // its timeline handed over); an exposure paints everything anew.
    m_nextFrame.stop();
    m_stale = false;
}

void DrawingPanel::resizeEvent(QResizeEvent*) {
    m_store.resize(size());
    if (isExposed()) {
        m_stale = false;
        render(m_view.everything(size(), devicePixelRatio()));
    }
}

void DrawingPanel::render(const QRegion& region) {
    if (m_store.size() != size()) {
        m_store.resize(size());
    }
    // The painter has to be destroyed before endPaint(), hence the inner block; flush() then
    // brings the finished region to the window.
    m_store.beginPaint(region);
    {
        QPainter painter(m_store.paintDevice());
        m_view.paint(painter, region);
    }
    m_store.endPaint();
    m_store.flush(region);
    ++m_paints;
    for (const QRect& rect : region) {
        m_paintedPixels += int64_t(rect.width()) * rect.height();
    }
}

void DrawingPanel::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    m_pressed = true;
    m_view.press(event->position(), QSizeF(size()), event->timestamp());
}

void DrawingPanel::mouseMoveEvent(QMouseEvent* event) {
    // Moves count only after a left press that this window received, so hovering never reaches the
    // session.
    if (m_pressed) {
        m_view.drag(event->position(), QSizeF(size()), event->timestamp());
    }
}

void DrawingPanel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_pressed) {
        return;
    }
    m_pressed = false;
    m_view.release(event->position(), QSizeF(size()), event->timestamp());
}

void DrawingPanel::keyPressEvent(QKeyEvent* event) {
    // An ignored event is left for Qt to treat as unhandled.
    if (!m_view.key(event->key(), event->modifiers())) {
        event->ignore();
    }
}

} // namespace quillet
