#pragma once

#include "platform/screen/OfferedArea.h"

#include <QImage>
#include <QPoint>
#include <QRasterWindow>
#include <QRect>
#include <optional>

class QScreen;

namespace quillet::wayland {

// Our own area selection over a still of the screen, for a compositor that
// lets no client read the screen live: a full-screen window showing the
// still, dimmed outside the rectangle being dragged. Releasing the button
// selects; Escape or a right click cancels. An area offered again (the last
// one recorded) is drawn with handles and adjusted as on X11; Enter or a
// click inside it takes it. Then it shows the still alone until its owner
// lets it go. Main thread; `finished` is emitted there once.
class AreaSelection : public QRasterWindow {
    Q_OBJECT
public:
    explicit AreaSelection(QImage still);

    // Shows it over the whole of `screen` (the primary one when none).
    void begin(QScreen* screen = nullptr);
    // Ends it as cancelled.
    void cancel();
    // Offers an area of the still (its pixels) to take again or adjust;
    // called once it is shown, when the window has its size.
    void offer(const QRect& pixels);

signals:
    // The selected part of the still in its own pixels; none when cancelled.
    void finished(std::optional<QRect> selection);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QRect dragged() const;
    QRect toPixels(const QRect& local) const;
    void end(std::optional<QRect> selection);

    QImage m_still;
    std::optional<QPointF> m_anchor;
    QPointF m_point;
    std::optional<OfferedArea> m_offered;
    bool m_done = false;
};

} // namespace quillet::wayland
