/*
 * Paints a dimmed layer over one screen, with the highlighted rectangle left clear, framed and
 * labelled, and turns mouse and key input into signals. The constructor settles how the dimming is
 * done, by an alpha channel or by a pair of snapshots, and paintEvent follows that choice.
 * setHighlight stores the rectangle in window coordinates and asks for a repaint, which draws from
 * the stored state.
 */
#include "PickerOverlay.h"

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
const QColor accentColor(64, 140, 255);
} // namespace

PickerOverlay::PickerOverlay(QScreen* screen, bool translucent)
    : m_translucent(translucent) {
    setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint |
             Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint);
    setScreen(screen);
    setGeometry(screen->geometry());
    setCursor(Qt::CrossCursor);
    setTitle(QStringLiteral("Quillet picker"));
    if (m_translucent) {
        // The alpha channel has to be requested before the platform window is created, as the
        // format is fixed from then on.
        QSurfaceFormat format = this->format();
        format.setAlphaBufferSize(8);
        setFormat(format);
    } else {
        // Grabbed before this window is shown, so the layer is not in its own picture. The copy
        // detaches when it is painted on, which leaves m_snapshot undimmed.
        m_snapshot = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        m_dimmedSnapshot = m_snapshot;
        QPainter p(&m_dimmedSnapshot);
        p.fillRect(m_dimmedSnapshot.rect(), dimColor);
    }
}

void PickerOverlay::setHighlight(const std::optional<QRectF>& rect, const QString& label) {
    std::optional<QRectF> local;
    if (rect) {
        local = rect->translated(-QPointF(geometry().topLeft()));
    }
    if (local == m_highlight && label == m_label) {
        return;
    }
    m_highlight = local;
    m_label = label;
    update();
}

void PickerOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF all(QPointF(0, 0), QSizeF(size()));
    if (m_translucent) {
        // Source mode replaces the window's pixels, alpha included, so the transparent fill cuts a
        // hole in the dimming. Blended with SourceOver it would change nothing.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(all, dimColor);
        if (m_highlight) {
            p.fillRect(*m_highlight, Qt::transparent);
        }
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else {
        p.drawImage(all, m_dimmedSnapshot);
        if (m_highlight) {
            // The source rectangle counts the snapshot's own pixels: at ratio 2 a highlight at
            // (10, 20) of size 100x50 is read from (20, 40) at 200x100.
            QRectF source(m_highlight->topLeft() * m_snapshot.devicePixelRatio(),
                          m_highlight->size() * m_snapshot.devicePixelRatio());
            p.drawImage(*m_highlight, m_snapshot, source);
        }
    }
    if (!m_highlight) {
        return;
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(accentColor, 3));
    // Inset by half the pen's width, so that the frame stays inside the highlight.
    p.drawRect(m_highlight->adjusted(1.5, 1.5, -1.5, -1.5));
    if (m_label.isEmpty()) {
        return;
    }
    QFont font = p.font();
    font.setPointSizeF(font.pointSizeF() * 1.2);
    font.setBold(true);
    p.setFont(font);
    const QFontMetrics metrics(font);
    // A highlight 200 wide leaves 160 for the text. Below a width of 80 the minimum of 40 applies,
    // so the box can overhang a very narrow highlight.
    const QString text =
        metrics.elidedText(m_label, Qt::ElideMiddle, std::max(40, int(m_highlight->width()) - 40));
    QRectF box(0, 0, metrics.horizontalAdvance(text) + 24, metrics.height() + 14);
    box.moveCenter(m_highlight->center());
    QPainterPath path;
    path.addRoundedRect(box, 8, 8);
    p.fillPath(path, QColor(20, 20, 20, 220));
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, text);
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
    }
}

} // namespace quillet::x11
