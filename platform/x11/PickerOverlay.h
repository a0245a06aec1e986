#pragma once

#include <QCoreApplication>
#include <QImage>
#include <QRasterWindow>
#include <QRectF>
#include <QString>
#include <optional>

namespace quillet::x11 {

// The dimmed layer the picker lays over one screen. An override-redirect
// window, so the window manager neither decorates, moves nor restacks it; a
// highlighted window shows through undimmed, a highlighted display is dimmed
// less than the rest, each outlined with its name and what to do. Without a
// compositing manager a translucent window would paint black, so the layer
// then shows a dimmed snapshot of the screen instead.
class PickerOverlay : public QRasterWindow {
    Q_OBJECT
public:
    PickerOverlay(QScreen* screen, bool translucent);

    // A rectangle in global logical pixels, or none. `clear` lets it show
    // through undimmed (a window); otherwise it is dimmed lightly (a display
    // the user still needs to see the label on).
    void setHighlight(const std::optional<QRectF>& rect, const QString& label, bool clear = true);

    // The line under every label.
    static QString hint() {
        return QCoreApplication::translate("PickerOverlay", "Click to record · Esc to cancel");
    }

signals:
    void exposed();
    void pointerMoved(QPointF globalPosition);
    void buttonReleased(Qt::MouseButton button, QPointF globalPosition);
    void escapePressed();
    void enterPressed();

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
    bool m_clear = true;
    Qt::MouseButtons m_pressed;
    bool m_announcedExposure = false;
};

} // namespace quillet::x11
