#pragma once

#include <QImage>
#include <QRasterWindow>

namespace quillet::wayland {

// A picture just taken, shown full screen for a moment. A Wayland compositor
// takes the clipboard only from the client with the keyboard focus, and
// Quillet has none once the panel is hidden for a screenshot: while this
// window is up and active, the picture can be put on the clipboard. Main
// thread.
class StillWindow : public QRasterWindow {
public:
    explicit StillWindow(QImage picture);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
};

} // namespace quillet::wayland
