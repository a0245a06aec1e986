/*
 * Decides once, at construction, how the bubble gets its rounded outline and where it opens. From
 * then on it reacts to window events: a move is passed on as a signal, while a resize refits the
 * preview and, where there is no translucency, cuts the window mask again.
 */
#include "CameraPanel.h"

#include "CameraFrameSetting.h"

#include <QGuiApplication>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>

namespace quillet {

CameraPanel::CameraPanel(CameraSession& session, DesktopShell& shell)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus)
    , m_shell(shell)
    , m_preview(new CameraPreview(session, this)) {
    setWindowTitle(QStringLiteral("Camera"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Translucency needs a compositing manager; without one the window is
    // cut to its shape instead.
    m_translucent = m_shell.compositingManagerRunning();
    if (m_translucent) {
        setAttribute(Qt::WA_TranslucentBackground);
    } else {
        QPalette black = palette();
        black.setColor(QPalette::Window, Qt::black);
        setPalette(black);
        setAutoFillBackground(true);
    }
    // Later choices override earlier ones: the plain origin serves only when there is neither a
    // primary screen nor a remembered frame.
    QRect frame(0, 0, defaultWidth, defaultHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        frame = defaultFrame(screen->availableGeometry());
    }
    if (const std::optional<QRect> remembered = rememberedCameraFrame()) {
        frame = *remembered;
    }
    setGeometry(frame);
    shape();
}

CameraPanel::~CameraPanel() = default;

QRect CameraPanel::defaultFrame(const QRect& availableArea) {
    // On an area of 1920 x 1040 at the origin this gives x = 1920 - 24 - 256 = 1640 and y = 1040 -
    // 24 - 160 = 856.
    return QRect(availableArea.x() + availableArea.width() - edgeMargin - defaultWidth,
                 availableArea.y() + availableArea.height() - edgeMargin - defaultHeight,
                 defaultWidth, defaultHeight);
}

void CameraPanel::orderFront() {
    show();
    raise();
    // The native window exists only once the widget has been shown, so this has to follow show().
    if (QWindow* handle = windowHandle()) {
        m_shell.keepOnAllDesktops(*handle);
    }
}

void CameraPanel::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    emit moved(frame());
}

void CameraPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout manages the preview, so it must be fitted by hand.
    m_preview->setGeometry(rect());
    shape();
}

void CameraPanel::shape() {
    if (m_translucent) {
        return;
    }
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(rect()), CameraPreview::cornerRadius,
                           CameraPreview::cornerRadius);
    // A mask holds whole pixels, so this outline has hard edges.
    setMask(QRegion(rounded.toFillPolygon().toPolygon()));
}

} // namespace quillet
