#pragma once

#include "capture/CameraSession.h"

#include <QImage>
#include <QWidget>
#include <memory>
#include <optional>

namespace quillet {

// The live camera picture inside the bubble: the session's newest picture,
// already scaled and cropped to the view's pixel size on the capture thread,
// clipped to a rounded rectangle (radius 20) under a thin white rim. It
// repaints only when a new picture has come. A left press drags its window.
// Lives on the main thread.
class CameraPreview : public QWidget {
    Q_OBJECT
public:
    static constexpr double cornerRadius = 20;

    // Becomes the session's preview output. The session may outlive the view
    // and the view the session: neither calls the other once the view is gone.
    explicit CameraPreview(CameraSession& session, QWidget* parent = nullptr);
    ~CameraPreview() override;

    // Pictures painted so far.
    int64_t picturesShown() const { return m_shown; }
    // The view's size in pixels: what the session is asked for while the
    // view is visible.
    QSize pixelSize() const;

signals:
    void pictureShown();
    // A left press, before the window follows the pointer.
    void pressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    class Receiver;
    void present(const CameraPreviewFrame& frame);
    void askForSize();
    void prepareEdges();

    std::shared_ptr<Receiver> m_receiver;
    std::shared_ptr<const PixelBuffer> m_pixels;
    QImage m_picture;
    // The rounded shape (opaque inside) and the rim, at the view's pixel size.
    QImage m_shape;
    QImage m_rim;
    int64_t m_shown = 0;
    // Where the pointer holds the window, when the window manager cannot
    // move it for us.
    std::optional<QPoint> m_grab;
};

} // namespace quillet
