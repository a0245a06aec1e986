/*
 * Paints a still image across a full-screen window and turns a mouse drag on it into a rectangle
 * in the image's pixels. The mouse handlers keep the drag's start and current point in window
 * coordinates, and both painting and release derive the rectangle from them through dragged().
 * Release, cancel keys and cancel() meet in end(), which lets one result through.
 */
#include "AreaSelection.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace quillet::wayland {

AreaSelection::AreaSelection(QImage still)
    : m_still(std::move(still)) {
    setTitle(QStringLiteral("Quillet area selection"));
    setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setCursor(Qt::CrossCursor);
}

void AreaSelection::begin() {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        setScreen(screen);
        setGeometry(screen->geometry());
    }
    showFullScreen();
    requestActivate();
}

void AreaSelection::cancel() {
    end(std::nullopt);
}

QRect AreaSelection::dragged() const {
    if (!m_anchor) {
        return {};
    }
    // Normalizing lets the drag run in any direction, and aligning rounds outwards to whole
    // points: from (10.4, 20.6) to (5.2, 8.1) gives x 5, y 8, 6 wide and 13 high.
    return QRectF(*m_anchor, m_point).normalized().toAlignedRect();
}

void AreaSelection::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect all(0, 0, width(), height());
    p.drawImage(all, m_still);
    if (m_done) {
        return;
    }
    const QRect selection = dragged();
    QRegion dim(all);
    if (!selection.isEmpty()) {
        dim -= QRegion(selection);
    }
    p.setClipRegion(dim);
    p.fillRect(all, QColor(0, 0, 0, 110));
    p.setClipping(false);
    if (!selection.isEmpty()) {
        p.setPen(QPen(Qt::white, 1));
        // A one-point pen draws one point past the rectangle's right and bottom edges, so
        // shrinking it by one keeps the outline inside the undimmed part.
        p.drawRect(selection.adjusted(0, 0, -1, -1));
    }
}

void AreaSelection::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        end(std::nullopt);
        return;
    }
    if (event->button() == Qt::LeftButton) {
        m_anchor = event->position();
        m_point = event->position();
        update();
    }
}

void AreaSelection::mouseMoveEvent(QMouseEvent* event) {
    if (m_anchor) {
        m_point = event->position();
        update();
    }
}

void AreaSelection::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_anchor) {
        return;
    }
    m_point = event->position();
    const QRect selection = dragged();
    if (selection.width() < 2 || selection.height() < 2) {
        // A click without a drag selects nothing yet.
        m_anchor.reset();
        update();
        return;
    }
    // From the window's points to the still's pixels.
    const double sx = width() > 0 ? double(m_still.width()) / width() : 1.0;
    const double sy = height() > 0 ? double(m_still.height()) / height() : 1.0;
    // A 1920 wide window over a 3840 wide still doubles x and width: 100 and 300 become 200 and
    // 600. Clipping keeps the outward rounding within the still.
    const QRect pixels = QRectF(selection.x() * sx, selection.y() * sy, selection.width() * sx,
                                selection.height() * sy)
                             .toAlignedRect()
                             .intersected(m_still.rect());
    end(pixels);
}

void AreaSelection::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        end(std::nullopt);
        return;
    }
    QRasterWindow::keyPressEvent(event);
}

void AreaSelection::end(std::optional<QRect> selection) {
    if (m_done) {
        return;
    }
    m_done = true;
    // Shows the still alone (no dimming) until it goes.
    update();
    emit finished(selection);
}

} // namespace quillet::wayland
