#pragma once

#include "DrawingView.h"

#include <QBackingStore>
#include <QTimer>
#include <QWindow>
#include <cstdint>

namespace quillet {

class PresentationSession;

// The drawing overlay's window: frameless, translucent, above every normal
// window and unmanaged (override-redirect on X11), so it never activates
// Quillet, shows on every desktop and, with an empty input region, lets
// clicks through to the windows below. The session places, shows, hides and
// closes it, makes it click-through and gives it the keyboard while a
// drawing tool is selected, and leaves Quillet's own controls out of it. It paints through its own
// backing store, and only the parts its view says changed, at most once per frame of the display
// (input may come twice as often). Main thread.
class DrawingPanel : public QWindow {
    Q_OBJECT
public:
    explicit DrawingPanel(PresentationSession& session);
    ~DrawingPanel() override;

    // The session changed: repaint what differs, with the next frame.
    void needsDisplay();
    // Paints everything again now, so the window system has a new picture.
    void refresh();
    // Frames per second of the display it is on.
    void setFrameRate(double rate);

    DrawingView& view() { return m_view; }
    // What was painted so far, for the benchmarks: paints and pixels.
    int64_t paints() const { return m_paints; }
    int64_t paintedPixels() const { return m_paintedPixels; }

protected:
    void exposeEvent(QExposeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Paints what changed since the last frame, if anything did.
    void presentFrame();
    void render(const QRegion& region);

    DrawingView m_view;
    QBackingStore m_store;
    // A change waits for the next frame.
    bool m_stale = false;
    double m_frameInterval = 1.0 / 60;
    double m_lastFrame = 0;
    QTimer m_nextFrame;
    bool m_pressed = false;
    int64_t m_paints = 0;
    int64_t m_paintedPixels = 0;
};

} // namespace quillet
