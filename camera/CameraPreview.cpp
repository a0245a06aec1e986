#include "CameraPreview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QWindow>
#include <atomic>
#include <cmath>
#include <mutex>

namespace quillet {

// The session's side of the view: called on the capture thread, it keeps
// only the newest picture and asks the main thread to show it, once per
// batch, so a busy main thread skips pictures instead of queueing them.
class CameraPreview::Receiver : public CameraPreviewOutput,
                                public std::enable_shared_from_this<Receiver> {
public:
    explicit Receiver(CameraPreview* view)
        : m_view(view) {}

    void detach() {
        std::lock_guard lock(m_mutex);
        m_view = nullptr;
        m_size = 0;
        m_newest = {};
    }
    void setSize(QSize size) {
        m_size = (uint64_t(uint32_t(size.width())) << 32) | uint32_t(size.height());
    }

    QSize previewPixelSize() const override {
        const uint64_t packed = m_size;
        return QSize(int(packed >> 32), int(packed & 0xffffffffu));
    }

    void didOutputPreviewFrame(const CameraPreviewFrame& frame) override {
        std::lock_guard lock(m_mutex);
        if (!m_view) {
            return;
        }
        m_newest = frame;
        if (m_posted) {
            return;
        }
        m_posted = true;
        // Runs only while the view exists: its pending calls die with it.
        QMetaObject::invokeMethod(
            m_view, [self = shared_from_this()] { self->deliver(); }, Qt::QueuedConnection);
    }

private:
    void deliver() {
        CameraPreviewFrame frame;
        CameraPreview* view = nullptr;
        {
            std::lock_guard lock(m_mutex);
            m_posted = false;
            frame = std::move(m_newest);
            m_newest = {};
            view = m_view;
        }
        if (view && frame.pixels) {
            view->present(frame);
        }
    }

    std::atomic<uint64_t> m_size{0};
    std::mutex m_mutex;
    CameraPreview* m_view;
    CameraPreviewFrame m_newest;
    bool m_posted = false;
};

CameraPreview::CameraPreview(CameraSession& session, QWidget* parent)
    : QWidget(parent)
    , m_receiver(std::make_shared<Receiver>(this)) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    session.setPreviewOutput(m_receiver);
}

CameraPreview::~CameraPreview() {
    m_receiver->detach();
}

QSize CameraPreview::pixelSize() const {
    const double ratio = devicePixelRatioF();
    return QSize(static_cast<int>(std::lround(width() * ratio)),
                 static_cast<int>(std::lround(height() * ratio)));
}

void CameraPreview::askForSize() {
    // A hidden bubble wants no pictures: the session then scales none.
    m_receiver->setSize(isVisible() ? pixelSize() : QSize());
}

void CameraPreview::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    askForSize();
}

void CameraPreview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    askForSize();
}

void CameraPreview::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The screen, and with it the pixel ratio, is known once shown.
    askForSize();
}

void CameraPreview::present(const CameraPreviewFrame& frame) {
    m_pixels = frame.pixels;
    // Shares the session's pixels; QImage never writes to them.
    m_picture = QImage(m_pixels->data(), m_pixels->width(), m_pixels->height(), m_pixels->stride(),
                       QImage::Format_RGB32);
    m_picture.setDevicePixelRatio(devicePixelRatioF());
    ++m_shown;
    update();
    emit pictureShown();
}

void CameraPreview::prepareEdges() {
    const double ratio = devicePixelRatioF();
    const QSize pixels = pixelSize();
    if (m_shape.size() == pixels && m_shape.devicePixelRatio() == ratio) {
        return;
    }
    const QRectF bounds = rect();
    QPainterPath rounded;
    rounded.addRoundedRect(bounds, cornerRadius, cornerRadius);
    // Opaque inside the rounded rectangle, clear outside, antialiased.
    m_shape = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_shape.setDevicePixelRatio(ratio);
    m_shape.fill(Qt::transparent);
    {
        QPainter painter(&m_shape);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(rounded, Qt::black);
    }
    m_rim = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_rim.setDevicePixelRatio(ratio);
    m_rim.fill(Qt::transparent);
    {
        QPainter painter(&m_rim);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(255, 255, 255, 56), 1));
        painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5,
                                cornerRadius - 0.5);
    }
}

void CameraPreview::paintEvent(QPaintEvent*) {
    // Moved to a screen with another pixel ratio: ask for pictures to match.
    if (m_receiver->previewPixelSize() != pixelSize() && isVisible()) {
        askForSize();
    }
    prepareEdges();
    // Three plain passes over a small picture, with the edges drawn once
    // beforehand: rasterizing the rounded shape for every camera frame costs
    // more than the picture itself.
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (m_picture.isNull()) {
        painter.fillRect(rect(), Qt::black);
    } else {
        painter.drawImage(rect(), m_picture);
    }
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(0, 0, m_shape);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(0, 0, m_rim);
}

void CameraPreview::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    emit pressed();
    // The window manager moves the window while the button is held, as
    // with any title bar; where it cannot, we move it ourselves.
    QWindow* handle = window()->windowHandle();
    if (handle && handle->startSystemMove()) {
        return;
    }
    m_grab = event->globalPosition().toPoint() - window()->pos();
}

void CameraPreview::mouseMoveEvent(QMouseEvent* event) {
    if (m_grab) {
        window()->move(event->globalPosition().toPoint() - *m_grab);
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void CameraPreview::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_grab) {
        m_grab.reset();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace quillet
