#pragma once

#include "X11Connection.h"

#include <QRect>
#include <QSize>

namespace quillet::x11 {

// One application window kept off-screen by the Composite extension, so its
// own pixels can be read whatever covers it. Follows the window through
// moves, resizes, unmapping and remapping.
class CompositeWindow {
public:
    struct State {
        bool exists = true;
        bool viewable = false;
        QRect frame;    // the client area in root coordinates
        int border = 0; // the pixmap holds the border too
    };

    // Throws Error when the server has no Composite 0.2 or the window is gone.
    CompositeWindow(X11Connection& connection, xcb_window_t window);
    ~CompositeWindow();
    CompositeWindow(const CompositeWindow&) = delete;
    CompositeWindow& operator=(const CompositeWindow&) = delete;

    xcb_window_t window() const { return m_window; }
    // Notes the window's destruction; other events are ignored.
    void handleEvent(const xcb_generic_event_t& event);
    // Where the window is now: one pipelined round trip.
    State poll();
    // The pixmap holding the window's current contents; named again after the
    // window was resized or mapped anew, when the old one no longer follows.
    xcb_pixmap_t pixmap(const State& state);

private:
    void freePixmap();

    X11Connection& m_connection;
    xcb_window_t m_window;
    bool m_destroyed = false;
    xcb_pixmap_t m_pixmap = XCB_NONE;
    QSize m_pixmapSize;
    bool m_wasViewable = false;
};

} // namespace quillet::x11
