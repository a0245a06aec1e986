#include "CountdownWindow.h"

#include "capture/DesktopShell.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace quillet {

CountdownWindow::CountdownWindow(DesktopShell& shell, QRect over, int seconds)
    : m_shell(shell)
    , m_remaining(seconds) {
    setTitle(QCoreApplication::translate("CountdownWindow", "Quillet countdown"));
    // Above everything, no frame, and out of the window manager's hands, so
    // nothing is activated: the keyboard is taken and given back directly.
    setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
             Qt::BypassWindowManagerHint);
    if (m_shell.compositingManagerRunning()) {
        QSurfaceFormat surface = format();
        surface.setAlphaBufferSize(8);
        setFormat(surface);
    }
    const QRect square(QPoint(0, 0), QSize(side, side));
    setGeometry(square.translated(over.center() - square.center()));
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &CountdownWindow::tick);
}

CountdownWindow::~CountdownWindow() = default;

void CountdownWindow::begin() {
    if (m_remaining <= 0) {
        end(true);
        return;
    }
    show();
    m_timer.start();
}

void CountdownWindow::run(std::function<void(bool)> done) {
    connect(this, &CountdownWindow::finished, this,
            [done = std::move(done)](bool reachedZero) { done(reachedZero); });
    begin();
}

void CountdownWindow::cancel() {
    end(false);
}

void CountdownWindow::exposeEvent(QExposeEvent* event) {
    QRasterWindow::exposeEvent(event);
    if (isExposed() && !m_keyboardTaken && !m_done) {
        m_keyboardTaken = true;
        m_shell.keepOnAllDesktops(*this);
        m_shell.takeKeyboard(*this);
    }
}

void CountdownWindow::tick() {
    --m_remaining;
    if (m_remaining <= 0) {
        end(true);
        return;
    }
    update();
}

void CountdownWindow::end(bool reachedZero) {
    if (m_done) {
        return;
    }
    m_done = true;
    m_timer.stop();
    if (m_keyboardTaken) {
        m_shell.returnKeyboard(*this);
    }
    hide();
    if (!reachedZero) {
        emit finished(false);
        return;
    }
    QTimer::singleShot(settleMs, this, [this] { emit finished(true); });
}

void CountdownWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect all(QPoint(0, 0), size());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(all, Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    QPainterPath square;
    square.addRoundedRect(QRectF(all), 36, 36);
    painter.fillPath(square, QColor(0, 0, 0, 190));
    QFont font = QGuiApplication::font();
    font.setPixelSize(side * 6 / 10);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(all, Qt::AlignCenter, QString::number(m_remaining));
}

void CountdownWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        cancel();
        return;
    }
    QRasterWindow::keyPressEvent(event);
}

} // namespace quillet
