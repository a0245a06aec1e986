#pragma once

#include <QImage>
#include <QPoint>
#include <QRasterWindow>
#include <QRect>
#include <optional>

namespace quillet::wayland {

// Our own area selection over a still of the screen, for a compositor that
// lets no client read the screen live: a full-screen window showing the
// still, dimmed outside the rectangle being dragged. Releasing the button
// selects; Escape or a right click cancels. Then it shows the still alone
// until its owner lets it go. Main thread; `finished` is emitted there once.
class AreaSelection : public QRasterWindow {
    Q_OBJECT
public:
    explicit AreaSelection(QImage still);

    // Shows it over the whole screen.
    void begin();
    // Ends it as cancelled.
    void cancel();

signals:
    // The selected part of the still in its own pixels; none when cancelled.
    void finished(std::optional<QRect> selection);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QRect dragged() const;
    void end(std::optional<QRect> selection);

    QImage m_still;
    std::optional<QPointF> m_anchor;
    QPointF m_point;
    bool m_done = false;
};

} // namespace quillet::wayland
