#include "CameraPanel.h"

#include "CameraFrameSetting.h"

#include <QGuiApplication>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <algorithm>
#include <array>
#include <cstdint>

namespace quillet {

CameraPanel::CameraPanel(CameraSession& session, DesktopShell& shell,
                         const std::vector<QRect>& avoid)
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
    connect(m_preview, &CameraPreview::pressed, this, &CameraPanel::pressed);
    QRect frame(0, 0, defaultWidth, defaultHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        frame = defaultFrame(screen->availableGeometry(), avoid);
        m_defaultPlace = frame;
    }
    if (const std::optional<QRect> remembered = rememberedCameraFrame()) {
        frame = *remembered;
        m_defaultPlace.reset();
    }
    setGeometry(frame);
    shape();
}

CameraPanel::~CameraPanel() = default;

QRect CameraPanel::defaultFrame(const QRect& availableArea, const std::vector<QRect>& avoid) {
    const int left = availableArea.x() + edgeMargin;
    const int right = availableArea.x() + availableArea.width() - edgeMargin - defaultWidth;
    const int top = availableArea.y() + edgeMargin;
    const int bottom = availableArea.y() + availableArea.height() - edgeMargin - defaultHeight;
    const QSize size(defaultWidth, defaultHeight);
    std::array<QRect, 4> corners = {
        QRect(QPoint(right, bottom), size), QRect(QPoint(right, top), size),
        QRect(QPoint(left, bottom), size), QRect(QPoint(left, top), size)};
    const QPoint home = corners[0].topLeft();
    const auto distance = [&](const QRect& r) {
        const QPoint d = r.topLeft() - home;
        return int64_t(d.x()) * d.x() + int64_t(d.y()) * d.y();
    };
    std::stable_sort(corners.begin() + 1, corners.end(),
                     [&](const QRect& a, const QRect& b) { return distance(a) < distance(b); });
    for (const QRect& corner : corners) {
        if (std::none_of(avoid.begin(), avoid.end(),
                         [&](const QRect& r) { return r.intersects(corner); })) {
            return corner;
        }
    }
    return corners[0];
}

void CameraPanel::avoid(const std::vector<QRect>& obstacles) {
    if (!atDefaultPlace() || std::none_of(obstacles.begin(), obstacles.end(),
                                          [&](const QRect& r) { return r.intersects(frame()); })) {
        return;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    const QRect place = defaultFrame(screen->availableGeometry(), obstacles);
    m_defaultPlace = place;
    setGeometry(place);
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
