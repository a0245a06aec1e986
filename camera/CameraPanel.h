#pragma once

#include "CameraPreview.h"
#include "capture/CameraSession.h"
#include "capture/DesktopShell.h"

#include <QRect>
#include <QSize>
#include <QWidget>
#include <optional>
#include <vector>

namespace quillet {

// The camera bubble: a small frameless window, always on top and on every
// desktop, that never takes focus or activates Quillet, showing the live
// camera (CameraPreview). It opens 256 x 160 pixels, 24 from the right and
// bottom edges of the primary screen's available area, or where the user
// last left it (CameraFrameSetting.h) if that is still on a screen. A place
// it chose itself gives way to what it must not cover (the panel, the tray's
// edge): it takes the nearest free corner instead; a place the user chose is
// kept. With a compositing manager its corners are transparent; without one
// the window is cut to its rounded shape. Reports every move and press. Main
// thread only.
class CameraPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int defaultWidth = 256;
    static constexpr int defaultHeight = 160;
    static constexpr int edgeMargin = 24;

    // Builds and places the bubble, not yet shown, clear of `avoid` (global
    // rectangles) unless it opens where the user left it. The shell must
    // outlive the panel; the session need not.
    CameraPanel(CameraSession& session, DesktopShell& shell, const std::vector<QRect>& avoid = {});
    ~CameraPanel() override;

    // The first place on a screen with this available area: the bottom
    // right corner, or where that meets one of `avoid`, the nearest other
    // corner that meets none (the bottom right when every one does).
    static QRect defaultFrame(const QRect& availableArea, const std::vector<QRect>& avoid = {});

    // It still sits where it placed itself, not where the user or a
    // remembered frame put it.
    bool atDefaultPlace() const { return m_defaultPlace && frame() == *m_defaultPlace; }
    // A bubble at its own place that meets one of `obstacles` moves to the
    // default place clear of them; one the user placed stays.
    void avoid(const std::vector<QRect>& obstacles);

    // Global coordinates, origin at the top left of the primary screen.
    QRect frame() const { return geometry(); }
    CameraPreview& preview() { return *m_preview; }

    // Shows the bubble above other windows without activating Quillet.
    void orderFront();

signals:
    // Each time the bubble moved, with its new frame; also once when it is
    // first shown (Qt delivers the first placement as a move).
    void moved(QRect frame);
    // A press on the bubble (the window manager may raise it for that).
    void pressed();

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void shape();

    DesktopShell& m_shell;
    CameraPreview* m_preview;
    bool m_translucent = false;
    // Where it placed itself, while it has not been put elsewhere.
    std::optional<QRect> m_defaultPlace;
};

} // namespace quillet
