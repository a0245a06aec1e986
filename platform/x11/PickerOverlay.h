#pragma once

#include <QImage>
#include <QRasterWindow>
#include <QRectF>
#include <QString>
#include <optional>

namespace quillet::x11 {

// The dimmed layer the picker lays over one screen. An override-redirect
// window, so the window manager neither decorates, moves nor restacks it; the
// highlighted content shows through undimmed. Without a compositing manager a
// translucent window would paint black, so the layer then shows a dimmed
// snapshot of the screen instead.
class PickerOverlay : public QRasterWindow {
    Q_OBJECT
public:
    PickerOverlay(QScreen* screen, bool translucent);

    // A rectangle in global logical pixels, or none.
    void setHighlight(const std::optional<QRectF>& rect, const QString& label);

signals:
    void exposed();
    void pointerMoved(QPointF globalPosition);
    void buttonReleased(Qt::MouseButton button, QPointF globalPosition);
    void escapePressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void exposeEvent(QExposeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_translucent;
    QImage m_snapshot;
    QImage m_dimmedSnapshot;
    std::optional<QRectF> m_highlight; // local logical pixels
    QString m_label;
    Qt::MouseButtons m_pressed;
    bool m_announcedExposure = false;
};

} // namespace quillet::x11
