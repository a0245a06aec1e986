#include "AreaSelectionOverlay.h"

#include "XcbReply.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <cmath>
#include <xcb/xcb.h>

namespace quillet::x11 {

namespace {
const QColor dimColor(0, 0, 0, 120);
const QColor labelColor(20, 20, 20, 225);
// A press that moves no further than this is a click.
constexpr double clickSlack = 3;
constexpr int showTimeoutMs = 3000;
} // namespace

AreaSelectionOverlay::AreaSelectionOverlay(QScreen* screen, QImage still,
                                           std::vector<QRect> windows)
    : AreaSelectionOverlay(screen, screen->geometry(), std::move(still), std::move(windows)) {}

AreaSelectionOverlay::AreaSelectionOverlay(QScreen* screen, const QRect& geometry, QImage still,
                                           std::vector<QRect> windows)
    : m_still(std::move(still)) {
    setTitle(QCoreApplication::translate("AreaSelectionOverlay", "Quillet area selection"));
    setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint |
             Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint);
    setScreen(screen);
    setGeometry(geometry);
    setCursor(Qt::CrossCursor);
    for (const QRect& frame : windows) {
        m_windows.push_back(frame.translated(-geometry.topLeft()));
    }
    m_pointer = mapFromGlobal(QCursor::pos());
}

void AreaSelectionOverlay::begin() {
    show();
    QTimer::singleShot(showTimeoutMs, this, [this] {
        if (!m_grabbed && !m_done) {
            m_done = true;
            emit failed(QCoreApplication::translate(
                "AreaSelectionOverlay", "The selection could not start: it was not shown."));
        }
    });
}

void AreaSelectionOverlay::cancel() {
    end(std::nullopt);
}

QRect AreaSelectionOverlay::toLocal(const QRect& pixels) const {
    const double sx = m_still.width() > 0 ? double(width()) / m_still.width() : 1.0;
    const double sy = m_still.height() > 0 ? double(height()) / m_still.height() : 1.0;
    return QRect(qRound(pixels.x() * sx), qRound(pixels.y() * sy), qRound(pixels.width() * sx),
                 qRound(pixels.height() * sy));
}

void AreaSelectionOverlay::offer(const QRect& pixels) {
    const QRect area = pixels.intersected(m_still.rect());
    if (area.isEmpty()) {
        m_offered.reset();
    } else {
        m_offered.emplace(toLocal(area));
    }
    update();
}

void AreaSelectionOverlay::exposeEvent(QExposeEvent* event) {
    QRasterWindow::exposeEvent(event);
    if (isExposed() && !m_grabbed && !m_done) {
        grab();
    }
}

namespace {
// Qt's pointer grab goes through XInput 2 and reports success while another
// client holds the core pointer; a core grab of our own says who has it.
bool pointerFree(xcb_window_t window) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) {
        return true;
    }
    XcbReply<xcb_grab_pointer_reply_t> reply(xcb_grab_pointer_reply(
        c,
        xcb_grab_pointer(c, 0, window, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE,
                         XCB_NONE, XCB_CURRENT_TIME),
        nullptr));
    const bool free = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    if (free) {
        xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
        xcb_flush(c);
    }
    return free;
}
} // namespace

void AreaSelectionOverlay::grab() {
    requestActivate();
    const bool keyboard = setKeyboardGrabEnabled(true);
    const bool pointer =
        keyboard && pointerFree(xcb_window_t(winId())) && setMouseGrabEnabled(true);
    if (!keyboard || !pointer) {
        setKeyboardGrabEnabled(false);
        m_done = true;
        emit failed(
            keyboard ? QCoreApplication::translate(
                           "AreaSelectionOverlay",
                           "The selection could not grab the pointer: another program holds it.")
                     : QCoreApplication::translate(
                           "AreaSelectionOverlay",
                           "The selection could not grab the keyboard: another program holds it."));
        return;
    }
    m_grabbed = true;
}

QRect AreaSelectionOverlay::windowAt(QPointF local) const {
    for (const QRect& frame : m_windows) {
        if (frame.contains(local.toPoint())) {
            return frame.intersected(QRect(QPoint(0, 0), size()));
        }
    }
    return {};
}

QRect AreaSelectionOverlay::localSelection() const {
    if (m_anchor && m_dragging) {
        // Both end pixels, as the pointer covers both.
        const QPoint a = m_anchor->toPoint();
        const QPoint b = m_pointer.toPoint();
        return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                     QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())))
            .intersected(QRect(QPoint(0, 0), size()));
    }
    if (m_offered) {
        return m_offered->rect().intersected(QRect(QPoint(0, 0), size()));
    }
    return windowAt(m_pointer);
}

QRect AreaSelectionOverlay::pixelSelection() const {
    const QRect local = localSelection();
    if (local.isEmpty()) {
        return {};
    }
    const double sx = width() > 0 ? double(m_still.width()) / width() : 1.0;
    const double sy = height() > 0 ? double(m_still.height()) / height() : 1.0;
    return QRect(qRound(local.x() * sx), qRound(local.y() * sy), qRound(local.width() * sx),
                 qRound(local.height() * sy))
        .intersected(m_still.rect());
}

QString AreaSelectionOverlay::sizeText(QSize pixels) {
    return QStringLiteral("%1 × %2").arg(pixels.width()).arg(pixels.height());
}

void AreaSelectionOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect all(0, 0, width(), height());
    p.drawImage(all, m_still);
    if (m_done) {
        return; // the still alone until it goes, so nothing flickers
    }
    const QRect selection = localSelection();
    QRegion dim(all);
    if (!selection.isEmpty()) {
        dim -= QRegion(selection);
    }
    p.setClipRegion(dim);
    p.fillRect(all, dimColor);
    p.setClipping(false);

    QFont font = p.font();
    const QFontMetrics metrics(font);
    const auto label = [&](const QString& text, QPointF anchor, bool above) {
        QRectF box(0, 0, metrics.horizontalAdvance(text) + 16, metrics.height() + 8);
        box.moveTopLeft(anchor - QPointF(0, above ? box.height() : 0));
        box.moveLeft(std::clamp(box.left(), 4.0, std::max(4.0, width() - box.width() - 4)));
        box.moveTop(std::clamp(box.top(), 4.0, std::max(4.0, height() - box.height() - 4)));
        QPainterPath path;
        path.addRoundedRect(box, 6, 6);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(path, labelColor);
        p.setPen(Qt::white);
        p.drawText(box, Qt::AlignCenter, text);
        p.setRenderHint(QPainter::Antialiasing, false);
    };

    if (!selection.isEmpty()) {
        // Black around white: one of them stands out on any picture.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(0, 0, 0, 200), 1));
        p.drawRect(selection.adjusted(-2, -2, 1, 1));
        p.setPen(QPen(Qt::white, 1));
        p.drawRect(selection.adjusted(-1, -1, 0, 0));
        // The size under the selection, or inside it at the screen's edge.
        const QString size = sizeText(pixelSelection().size());
        const bool below = selection.bottom() + metrics.height() + 16 < height();
        label(size,
              below ? QPointF(selection.left(), selection.bottom() + 6)
                    : QPointF(selection.left() + 6, selection.bottom() - 6),
              !below);
    }
    if (m_offered && !m_dragging) {
        m_offered->paintHandles(p);
    }
    if (!m_dragging) {
        label(m_hint, QPointF(width() / 2.0 - metrics.horizontalAdvance(m_hint) / 2.0 - 8, 24),
              false);
    }
}

void AreaSelectionOverlay::mousePressEvent(QMouseEvent* event) {
    if (m_done || !m_grabbed) {
        return;
    }
    if (event->button() == Qt::RightButton) {
        end(std::nullopt);
        return;
    }
    if (event->button() == Qt::LeftButton && m_offered && m_offered->press(event->position())) {
        return;
    }
    if (event->button() == Qt::LeftButton) {
        m_anchor = event->position();
        m_pointer = event->position();
        m_dragging = false;
        update();
    }
}

void AreaSelectionOverlay::mouseMoveEvent(QMouseEvent* event) {
    if (m_done) {
        return;
    }
    m_pointer = event->position();
    if (m_offered && m_offered->adjusting()) {
        if (m_offered->move(m_pointer, size())) {
            update();
        }
        return;
    }
    if (m_anchor && !m_dragging) {
        const QPointF moved = m_pointer - *m_anchor;
        m_dragging = std::abs(moved.x()) > clickSlack || std::abs(moved.y()) > clickSlack;
        if (m_dragging) {
            // A new drag replaces the offered area.
            m_offered.reset();
        }
    }
    update();
}

void AreaSelectionOverlay::mouseReleaseEvent(QMouseEvent* event) {
    if (m_done || event->button() != Qt::LeftButton) {
        return;
    }
    if (m_offered && m_offered->adjusting()) {
        if (m_offered->release()) {
            end(pixelSelection().isEmpty() ? std::optional<QRect>()
                                           : std::optional<QRect>(pixelSelection()));
        }
        return;
    }
    if (!m_anchor) {
        return;
    }
    m_pointer = event->position();
    // A click takes the window under it, or the whole screen.
    const QRect selection =
        !m_dragging && windowAt(m_pointer).isEmpty() ? m_still.rect() : pixelSelection();
    m_anchor.reset();
    m_dragging = false;
    end(selection.isEmpty() ? std::optional<QRect>() : std::optional<QRect>(selection));
}

void AreaSelectionOverlay::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        end(std::nullopt);
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_offered &&
        !m_dragging) {
        const QRect selection = pixelSelection();
        end(selection.isEmpty() ? std::optional<QRect>() : std::optional<QRect>(selection));
        return;
    }
    QRasterWindow::keyPressEvent(event);
}

void AreaSelectionOverlay::end(std::optional<QRect> selection) {
    if (m_done) {
        return;
    }
    m_done = true;
    if (m_grabbed) {
        setMouseGrabEnabled(false);
        setKeyboardGrabEnabled(false);
    }
    update();
    emit finished(selection);
}

} // namespace quillet::x11
