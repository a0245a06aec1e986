#pragma once

#include "DesktopPreferences.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <memory>
#include <vector>

class QLabel;
class QQuickItem;

namespace quillet {

// The shared values of the Vesk components, one per QML engine: semantic
// colours from the platform palette (primary = the palette's text colour,
// accent = its highlight), the recording red, and the desktop's accessibility
// settings. Exposed to QML as the singleton VeskDesign.
class VeskDesign : public QObject {
    Q_OBJECT
    Q_PROPERTY(QColor recording READ recording CONSTANT)
    // The recording red made readable as small text on the panel: at least
    // 4.5:1 against whatever the translucent surface and the banner's tint
    // let through.
    Q_PROPERTY(QColor errorText READ errorText NOTIFY appearanceChanged)
    Q_PROPERTY(QColor primary READ primary NOTIFY appearanceChanged)
    // Small secondary text (hints, dates, "Finish…"): the primary colour
    // faded, but at least 4.5:1 against the panel.
    Q_PROPERTY(QColor secondaryText READ secondaryText NOTIFY appearanceChanged)
    // A control's resting outline or track: at least 3:1 against the panel.
    Q_PROPERTY(QColor controlTrack READ controlTrack NOTIFY appearanceChanged)
    // What an input that is on is filled with, at least 3:1 against the
    // panel, and the symbol on it.
    Q_PROPERTY(QColor onFill READ onFill NOTIFY appearanceChanged)
    Q_PROPERTY(QColor onSymbol READ onSymbol NOTIFY appearanceChanged)
    Q_PROPERTY(QColor accent READ accent NOTIFY appearanceChanged)
    Q_PROPERTY(QColor windowBackground READ windowBackground NOTIFY appearanceChanged)
    Q_PROPERTY(bool dark READ dark NOTIFY appearanceChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY appearanceChanged)
    Q_PROPERTY(bool reduceTransparency READ reduceTransparency NOTIFY appearanceChanged)
    Q_PROPERTY(bool increaseContrast READ increaseContrast NOTIFY appearanceChanged)
    Q_PROPERTY(bool compositing READ compositing NOTIFY appearanceChanged)
    Q_PROPERTY(QString monospaceFamily READ monospaceFamily CONSTANT)

public:
    explicit VeskDesign(QObject* parent = nullptr);
    ~VeskDesign() override;

    // Linux palettes carry no red, so the recording red is ours; it reads on
    // light and dark backgrounds and carries white text.
    static QColor recordingColor() { return QColor(0xE5, 0x3A, 0x30); }
    // The tray mark in 18 x 18 logical pixels, in one colour.
    static QImage menuBarImage(const QColor& color, qreal devicePixelRatio = 1.0);
    // The palette in force: the application's, or a dark one when the desktop
    // prefers dark and the application's palette is light.
    QPalette palette() const;

    QColor recording() const { return recordingColor(); }
    QColor errorText() const;

    // The WCAG contrast ratio of two opaque colours (1 to 21).
    static double contrast(const QColor& a, const QColor& b);
    // The surface colours small text may sit on: the window colour at the
    // panel's opacity over black and over white, with the banner's red tint.
    static std::vector<QColor> surfaceBackgrounds(const QColor& window);
    // `color` darkened (on a light surface) or lightened (on a dark one) just
    // enough to reach `ratio` against every colour of `backgrounds`.
    static QColor readableOn(const QColor& color, const std::vector<QColor>& backgrounds,
                             bool darkSurface, double ratio = 4.5);
    // How opaque a translucent panel surface is, and how strongly the error
    // banner tints it.
    static constexpr double surfaceOpacity = 0.9;
    static constexpr double bannerTint = 0.06;
    QColor primary() const;
    QColor secondaryText() const;
    QColor controlTrack() const;
    QColor onFill() const;
    QColor onSymbol() const;
    QColor accent() const;
    QColor windowBackground() const;
    bool dark() const;
    bool reduceMotion() const { return m_preferences.reduceMotion(); }
    bool reduceTransparency() const { return m_preferences.reduceTransparency(); }
    bool increaseContrast() const { return m_preferences.increaseContrast(); }
    bool compositing() const { return m_compositing; }
    QString monospaceFamily() const;

    // "image://vesk/<symbol>/<colour>" for an Image.
    Q_INVOKABLE QString icon(const QString& symbol, const QColor& color) const;
    Q_INVOKABLE QColor withAlpha(const QColor& color, qreal alpha) const;
    // Tool tips live in their own window, so they are not clipped by a small
    // panel: centred above the item, or below it where the screen ends.
    Q_INVOKABLE void showToolTip(QQuickItem* item, const QString& text);
    Q_INVOKABLE void hideToolTip(QQuickItem* item);
    // The shown tool tip, for tests; empty while none is shown.
    QString toolTipText() const;
    QRect toolTipGeometry() const;
    // Where a tip of size `tip` goes for an item at `item` on `screen`.
    static QRect toolTipFrame(const QRect& item, QSize tip, const QRect& screen);

    // Reads the desktop settings again.
    Q_INVOKABLE void refresh();
    // Whether a compositing manager blends translucent windows; told by the
    // window that hosts the engine, which asks the desktop shell.
    void setCompositing(bool compositing);

signals:
    void appearanceChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DesktopPreferences m_preferences;
    bool m_compositing = false;
    QPointer<QQuickItem> m_toolTipOwner;
    std::unique_ptr<QLabel> m_toolTip;
};

} // namespace quillet
