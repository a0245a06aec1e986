#include "StillWindow.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace quillet::wayland {

StillWindow::StillWindow(QImage picture)
    : m_picture(std::move(picture)) {
    setTitle(QCoreApplication::translate("StillWindow", "Quillet screenshot"));
    setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        setScreen(screen);
        setGeometry(screen->geometry());
    }
}

void StillWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect all(0, 0, width(), height());
    p.fillRect(all, Qt::black);
    // The picture whole, as large as it fits.
    QSize size = m_picture.size();
    // A 3840x1080 picture in a 1920x1080 window becomes 1920x540 and is drawn at y = (1080 - 540)
    // / 2 = 270.
    size.scale(all.size(), Qt::KeepAspectRatio);
    p.drawImage(
        QRect(QPoint((all.width() - size.width()) / 2, (all.height() - size.height()) / 2), size),
        m_picture);
}

} // namespace quillet::wayland
