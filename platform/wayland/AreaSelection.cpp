#include "AreaSelection.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>

namespace quillet::wayland {

AreaSelection::AreaSelection(QImage still)
    : m_still(std::move(still)) {
    setTitle(QCoreApplication::translate("AreaSelection", "Quillet area selection"));
    setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setCursor(Qt::CrossCursor);
}

void AreaSelection::begin(QScreen* screen) {
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen) {
        setScreen(screen);
        setGeometry(screen->geometry());
    }
    showFullScreen();
    requestActivate();
}

void AreaSelection::cancel() {
    end(std::nullopt);
}

void AreaSelection::offer(const QRect& pixels) {
    const QRect area = pixels.intersected(m_still.rect());
    if (area.isEmpty() || m_still.width() <= 0 || m_still.height() <= 0) {
        m_offered.reset();
    } else {
        const double sx = double(width()) / m_still.width();
        const double sy = double(height()) / m_still.height();
        m_offered.emplace(QRect(qRound(area.x() * sx), qRound(area.y() * sy),
                                qRound(area.width() * sx), qRound(area.height() * sy)));
    }
    update();
}

QRect AreaSelection::toPixels(const QRect& local) const {
    // From the window's points to the still's pixels.
    const double sx = width() > 0 ? double(m_still.width()) / width() : 1.0;
    const double sy = height() > 0 ? double(m_still.height()) / height() : 1.0;
    return QRectF(local.x() * sx, local.y() * sy, local.width() * sx, local.height() * sy)
        .toAlignedRect()
        .intersected(m_still.rect());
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
    const QRect selection = m_anchor || !m_offered ? dragged() : m_offered->rect();
    QRegion dim(all);
    if (!selection.isEmpty()) {
        dim -= QRegion(selection);
    }
    p.setClipRegion(dim);
    p.fillRect(all, QColor(0, 0, 0, 110));
    p.setClipping(false);
    if (!selection.isEmpty()) {
        p.setPen(QPen(Qt::white, 1));
        p.drawRect(selection.adjusted(0, 0, -1, -1));
    }
    if (m_offered && !m_anchor) {
        m_offered->paintHandles(p);
    }
}

void AreaSelection::resizeEvent(QResizeEvent* event) {
    QRasterWindow::resizeEvent(event);
    // The compositor gives the full-screen size after the offer was made.
    const QSize before = event->oldSize();
    if (m_offered && !m_offered->adjusting() && before.width() > 0 && before.height() > 0) {
        const double sx = double(width()) / before.width();
        const double sy = double(height()) / before.height();
        const QRect r = m_offered->rect();
        m_offered.emplace(QRect(qRound(r.x() * sx), qRound(r.y() * sy), qRound(r.width() * sx),
                                qRound(r.height() * sy)));
    }
}

void AreaSelection::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        end(std::nullopt);
        return;
    }
    if (event->button() == Qt::LeftButton && m_offered && m_offered->press(event->position())) {
        return;
    }
    if (event->button() == Qt::LeftButton) {
        m_anchor = event->position();
        m_point = event->position();
        update();
    }
}

void AreaSelection::mouseMoveEvent(QMouseEvent* event) {
    if (m_offered && m_offered->adjusting()) {
        if (m_offered->move(event->position(), size())) {
            update();
        }
        return;
    }
    if (m_anchor) {
        m_point = event->position();
        if (m_offered && dragged().width() >= 2 && dragged().height() >= 2) {
            // A new drag replaces the offered area.
            m_offered.reset();
        }
        update();
    }
}

void AreaSelection::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_offered && m_offered->adjusting()) {
        if (m_offered->release()) {
            end(toPixels(m_offered->rect()));
        }
        return;
    }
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
    end(toPixels(selection));
}

void AreaSelection::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        end(std::nullopt);
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_offered &&
        !m_anchor) {
        end(toPixels(m_offered->rect()));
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
