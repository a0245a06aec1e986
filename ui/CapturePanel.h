#pragma once

#include <QQuickView>
#include <functional>
#include <optional>

namespace quillet {

class CaptureMenuState;
class DesktopShell;
class Recorder;
class ScreenshotService;
class VeskDesign;

// The floating panel under the tray icon that hosts RecorderView: frameless,
// above other windows, on every desktop, 540 wide, translucent where a
// compositing manager blends it and solid (with shaped corners) where none
// runs. Where there is no tray it is an ordinary decorated window instead,
// solid, that the desktop places and lists. It takes keyboard focus; Escape
// hides it, and so does closing it.
class CapturePanel : public QQuickView {
    Q_OBJECT
public:
    static constexpr int panelWidth = 540;
    static constexpr int cornerRadius = 28;

    enum class Style { floating, window };

    CapturePanel(Recorder& recorder, ScreenshotService& screenshots, CaptureMenuState& menuState,
                 DesktopShell& shell, Style style = Style::floating);
    ~CapturePanel() override;

    // Shows, raises and focuses the panel at its current place.
    void present();
    // Where a panel of a given size goes, so each change of its height keeps
    // the edge nearest the tray in place; none keeps its top edge.
    using Placement = std::function<std::optional<QPoint>(QSize)>;
    void setPlacement(Placement placement) { m_placement = std::move(placement); }
    // The keyboard shortcuts' settings the options show; none hides their
    // section.
    void setShortcuts(QObject* shortcuts);
    // The root RecorderView, for tests and the controller.
    QQuickItem* recorderView() const;
    Style style() const { return m_style; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void reveal(const QString& path);
    void quit();
    void copy(const QString& text);
    void openFile(const QString& path);
    void copyFile(const QString& path);

private:
    VeskDesign* design();
    void contentHeightChanged();
    void updateSurface();

    DesktopShell& m_shell;
    Style m_style;
    Placement m_placement;
};

} // namespace quillet
