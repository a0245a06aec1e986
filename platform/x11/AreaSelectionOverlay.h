#pragma once

#include "platform/screen/OfferedArea.h"

#include <QCoreApplication>
#include <QImage>
#include <QPointF>
#include <QRasterWindow>
#include <QRect>
#include <optional>
#include <vector>

namespace quillet::x11 {

// The area screenshot's selection: a still of one screen, or of every
// monitor together, laid over it in an override-redirect window, dimmed
// outside what would be taken, which is outlined in black and white
// (readable on any picture) with its size in pixels beside it. A drag
// selects its area, both end pixels included; a click selects the window
// under it, decorations included (the whole screen where there is none);
// Escape or a right click cancels. Taking the still first means the picture
// is exactly what was shown, with or without a compositing manager. An area
// offered again (the last one recorded) is drawn with handles on its edges
// and corners: dragging them or the area adjusts it, and Enter or a click
// inside it takes it. Main thread; `finished` is emitted there once.
class AreaSelectionOverlay : public QRasterWindow {
    Q_OBJECT
public:
    // `still` is the screen in its device pixels; `windows` are the frames
    // a click can take, in Qt's global coordinates, topmost first.
    AreaSelectionOverlay(QScreen* screen, QImage still, std::vector<QRect> windows);
    // Over `geometry` (Qt's global coordinates, from `screen`'s top left),
    // which may reach across several monitors: `still` is all of it in
    // device pixels.
    AreaSelectionOverlay(QScreen* screen, const QRect& geometry, QImage still,
                         std::vector<QRect> windows);

    // Shows it and takes the keyboard and the pointer once it is on screen.
    void begin();
    void cancel();
    // Offers an area of the still (its pixels) to take again or adjust.
    void offer(const QRect& pixels);
    // Replaces the hint shown at the top.
    void setHint(const QString& hint) { m_hint = hint; }

    // The part of the still that would be taken now, in its pixels; empty
    // while nothing is (no drag, no window under the pointer).
    QRect pixelSelection() const;
    // The size text shown beside the selection, as "200 × 120".
    static QString sizeText(QSize pixels);
    static QString hint() {
        return QCoreApplication::translate(
            "AreaSelectionOverlay", "Drag to select an area · Click a window · Esc to cancel");
    }

signals:
    // The taken part of the still, in its pixels; none when cancelled.
    void finished(std::optional<QRect> selection);
    // The selection could not take the keyboard or the pointer, or never
    // came on screen; in the user's words.
    void failed(QString reason);

protected:
    void paintEvent(QPaintEvent* event) override;
    void exposeEvent(QExposeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The selection in this window's coordinates: the drag, else the window
    // under the pointer.
    QRect localSelection() const;
    QRect windowAt(QPointF local) const;
    QRect toLocal(const QRect& pixels) const;
    void grab();
    void end(std::optional<QRect> selection);

    QImage m_still;
    std::vector<QRect> m_windows; // local coordinates
    std::optional<QPointF> m_anchor;
    QString m_hint = hint();
    // The offered area in local coordinates, as adjusted so far.
    std::optional<OfferedArea> m_offered;
    QPointF m_pointer{-1, -1};
    bool m_dragging = false;
    bool m_grabbed = false;
    bool m_done = false;
};

} // namespace quillet::x11
