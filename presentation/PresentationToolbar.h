#pragma once

#include <QPoint>
#include <QQuickView>
#include <QRect>

namespace quillet {

class PresentationSession;

// The floating drawing toolbar: a 490 x 78 window hosting the QML
// PresentationControls bound to the session. Like the overlay it is
// unmanaged and never takes the focus, so pressing its buttons leaves the
// keyboard with the recorded application, and it stays above the overlay,
// which would otherwise take its clicks while a drawing tool is selected.
// Translucent where a compositing manager blends it, else shaped to its
// rounded surface. Dragging its background moves it. Main thread.
class PresentationToolbar : public QQuickView {
    Q_OBJECT
public:
    static constexpr int toolbarWidth = 490;
    static constexpr int toolbarHeight = 78;
    static constexpr int bottomMargin = 24;
    static constexpr int cornerRadius = 28;

    PresentationToolbar(PresentationSession& session, bool compositing);
    ~PresentationToolbar() override;

    // Centred, 24 above the bottom of a screen's usable area.
    static QPoint originOn(const QRect& availableGeometry);
};

} // namespace quillet
