#include "PickerOverlay.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QSurfaceFormat>

namespace quillet::x11 {

namespace {
const QColor dimColor(0, 0, 0, 115);
// Over the display a click records: dimmed enough for the label to read.
const QColor lightDimColor(0, 0, 0, 60);
const QColor accentColor(64, 140, 255);
} // namespace

PickerOverlay::PickerOverlay(QScreen* screen, bool translucent)
    : m_translucent(translucent) {
    setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint |
             Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint);
    setScreen(screen);
    setGeometry(screen->geometry());
    setCursor(Qt::CrossCursor);
    setTitle(QCoreApplication::translate("PickerOverlay", "Quillet picker"));
    if (m_translucent) {
        QSurfaceFormat format = this->format();
        format.setAlphaBufferSize(8);
        setFormat(format);
    } else {
        m_snapshot = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        m_dimmedSnapshot = m_snapshot;
        QPainter p(&m_dimmedSnapshot);
        p.fillRect(m_dimmedSnapshot.rect(), dimColor);
    }
}

void PickerOverlay::setHighlight(const std::optional<QRectF>& rect, const QString& label,
                                 bool clear) {
    std::optional<QRectF> local;
    if (rect) {
        local = rect->translated(-QPointF(geometry().topLeft()));
    }
    if (local == m_highlight && label == m_label && clear == m_clear) {
        return;
    }
    m_highlight = local;
    m_label = label;
    m_clear = clear;
    update();
}

void PickerOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF all(QPointF(0, 0), QSizeF(size()));
    if (m_translucent) {
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(all, dimColor);
        if (m_highlight) {
            p.fillRect(*m_highlight, m_clear ? QColor(Qt::transparent) : lightDimColor);
        }
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else {
        p.drawImage(all, m_dimmedSnapshot);
        if (m_highlight) {
            QRectF source(m_highlight->topLeft() * m_snapshot.devicePixelRatio(),
                          m_highlight->size() * m_snapshot.devicePixelRatio());
            p.drawImage(*m_highlight, m_snapshot, source);
            if (!m_clear) {
                p.fillRect(*m_highlight, lightDimColor);
            }
        }
    }
    if (!m_highlight) {
        return;
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(accentColor, 3));
    p.drawRect(m_highlight->adjusted(1.5, 1.5, -1.5, -1.5));
    if (m_label.isEmpty()) {
        return;
    }
    // The name in bold, what to do under it.
    QFont font = p.font();
    font.setPointSizeF(font.pointSizeF() * 1.2);
    font.setBold(true);
    QFont small = p.font();
    const QFontMetrics metrics(font);
    const QFontMetrics smallMetrics(small);
    const int room = std::max(40, int(m_highlight->width()) - 40);
    const QString text = metrics.elidedText(m_label, Qt::ElideMiddle, room);
    const QString hintText = smallMetrics.elidedText(hint(), Qt::ElideRight, room);
    const qreal width =
        std::max(metrics.horizontalAdvance(text), smallMetrics.horizontalAdvance(hintText)) + 28;
    QRectF box(0, 0, width, metrics.height() + smallMetrics.height() + 20);
    box.moveCenter(m_highlight->center());
    QPainterPath path;
    path.addRoundedRect(box, 10, 10);
    p.fillPath(path, QColor(20, 20, 20, 225));
    const QRectF title(box.x(), box.y() + 8, box.width(), metrics.height());
    const QRectF under(box.x(), title.bottom() + 4, box.width(), smallMetrics.height());
    p.setPen(Qt::white);
    p.setFont(font);
    p.drawText(title, Qt::AlignCenter, text);
    p.setPen(QColor(255, 255, 255, 200));
    p.setFont(small);
    p.drawText(under, Qt::AlignCenter, hintText);
}

void PickerOverlay::exposeEvent(QExposeEvent* event) {
    QRasterWindow::exposeEvent(event);
    // Expose events recur, and also come when the window is hidden, so the signal is tied to the
    // first one that finds it visible.
    if (isExposed() && !m_announcedExposure) {
        m_announcedExposure = true;
        emit exposed();
    }
}

void PickerOverlay::mouseMoveEvent(QMouseEvent* event) {
    emit pointerMoved(event->globalPosition());
}

void PickerOverlay::mousePressEvent(QMouseEvent* event) {
    m_pressed |= event->button();
    emit pointerMoved(event->globalPosition());
}

// Acting on the release keeps the window below from getting a release
// without its press once the grab ends.
void PickerOverlay::mouseReleaseEvent(QMouseEvent* event) {
    // A release counts only if its press arrived here; a button already held when the layer
    // appeared is ignored.
    if (!(m_pressed & event->button())) {
        return;
    }
    m_pressed &= ~event->button();
    emit buttonReleased(event->button(), event->globalPosition());
}

void PickerOverlay::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        emit escapePressed();
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit enterPressed();
    }
}

} // namespace quillet::x11
