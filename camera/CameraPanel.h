#pragma once

#include "CameraPreview.h"
#include "capture/CameraSession.h"
#include "capture/DesktopShell.h"

#include <QRect>
#include <QSize>
#include <QWidget>

namespace quillet {

// The camera bubble: a small frameless window, always on top and on every
// desktop, that never takes focus or activates Quillet, showing the live
// camera (CameraPreview). It opens 256 x 160 pixels, 24 from the right and
// bottom edges of the primary screen's available area, or where the user
// last left it (CameraFrameSetting.h) if that is still on a screen. With a
// compositing manager its corners are transparent; without one the window
// is cut to its rounded shape. Reports every move. Main thread only.
class CameraPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int defaultWidth = 256;
    static constexpr int defaultHeight = 160;
    static constexpr int edgeMargin = 24;

    // Builds and places the bubble, not yet shown. The shell must outlive
    // the panel; the session need not.
    CameraPanel(CameraSession& session, DesktopShell& shell);
    ~CameraPanel() override;

    // The first place on a screen with this available area.
    static QRect defaultFrame(const QRect& availableArea);

    // Global coordinates, origin at the top left of the primary screen.
    QRect frame() const { return geometry(); }
    CameraPreview& preview() { return *m_preview; }

    // Shows the bubble above other windows without activating Quillet.
    void orderFront();

signals:
    // Each time the bubble moved, with its new frame; also once when it is
    // first shown (Qt delivers the first placement as a move).
    void moved(QRect frame);

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void shape();

    DesktopShell& m_shell;
    CameraPreview* m_preview;
    bool m_translucent = false;
};

} // namespace quillet
