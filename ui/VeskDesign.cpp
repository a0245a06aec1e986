/*
 * Derives the colours and desktop settings that the QML binds to, and draws the tray mark. Palette
 * colours are worked out from palette() at each read and not stored, so one signal,
 * appearanceChanged(), is enough to make bindings read again. It follows a change of the desktop
 * preferences, of the application's palette or of the compositing flag. errorText() takes the
 * longest path: it lists the backgrounds text may land on and shifts the recording red until the
 * contrast suffices.
 */
#include "VeskDesign.h"

#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QQuickItem>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace quillet {

namespace {
// Judged by the window being darker than its text, whatever the actual colours; equal lightness
// counts as light.
bool isDarkPalette(const QPalette& palette) {
    return palette.color(QPalette::Window).lightnessF() <
           palette.color(QPalette::WindowText).lightnessF();
}

// The disabled group and the roles not set here, Highlight among them, keep the light palette's
// values, so accent() is the same in both.
QPalette darkVariant(const QPalette& light) {
    QPalette dark = light;
    const QColor window(0x2A, 0x2A, 0x2D);
    const QColor base(0x1E, 0x1E, 0x20);
    const QColor text(0xF2, 0xF2, 0xF4);
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        dark.setColor(group, QPalette::Window, window);
        dark.setColor(group, QPalette::Base, base);
        dark.setColor(group, QPalette::AlternateBase, window);
        dark.setColor(group, QPalette::Button, window);
        dark.setColor(group, QPalette::WindowText, text);
        dark.setColor(group, QPalette::Text, text);
        dark.setColor(group, QPalette::ButtonText, text);
        dark.setColor(group, QPalette::ToolTipBase, base);
        dark.setColor(group, QPalette::ToolTipText, text);
    }
    return dark;
}
} // namespace

VeskDesign::VeskDesign(QObject* parent)
    : QObject(parent) {
    connect(&m_preferences, &DesktopPreferences::changed, this, &VeskDesign::appearanceChanged);
    // Without an application object there is nothing to filter, and palette changes go unnoticed.
    if (qApp) {
        qApp->installEventFilter(this);
    }
}

bool VeskDesign::eventFilter(QObject* watched, QEvent* event) {
    // A filter on the application sees the events of other objects too, hence the test of the
    // receiver.
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) {
        emit appearanceChanged();
    }
    return QObject::eventFilter(watched, event);
}

QPalette VeskDesign::palette() const {
    const QPalette app = QGuiApplication::palette();
    // Works one way only: a dark application palette stays as it is when the desktop does not
    // prefer dark.
    if (m_preferences.prefersDark() && !isDarkPalette(app)) {
        return darkVariant(app);
    }
    return app;
}

QColor VeskDesign::primary() const {
    return palette().color(QPalette::Active, QPalette::WindowText);
}
QColor VeskDesign::accent() const {
    return palette().color(QPalette::Active, QPalette::Highlight);
}
QColor VeskDesign::errorText() const {
    return readableOn(recordingColor(), surfaceBackgrounds(windowBackground()), dark());
}

namespace {
double luminance(const QColor& c) {
    // Undoes the sRGB curve, since the weights below apply to linear light; black gives 0 and
    // white 1.
    const auto channel = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// Gives a at t = 0 and b at t = 1. Alpha is not mixed; the result is opaque.
QColor mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}
} // namespace

double VeskDesign::contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. Black and
    // white give 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::vector<QColor> VeskDesign::surfaceBackgrounds(const QColor& window) {
    std::vector<QColor> backgrounds;
    // Black and white are the extremes that can show through. A white window at opacity 0.9 turns
    // to 90% grey over black and stays white over white.
    for (const QColor& behind : {QColor(Qt::black), QColor(Qt::white)}) {
        const QColor surface = mix(behind, window, surfaceOpacity);
        backgrounds.push_back(surface);
        backgrounds.push_back(mix(surface, recordingColor(), bannerTint));
    }
    backgrounds.push_back(window);
    return backgrounds;
}

QColor VeskDesign::readableOn(const QColor& color, const std::vector<QColor>& backgrounds,
                              bool darkSurface, double ratio) {
    const QColor towards = darkSurface ? QColor(Qt::white) : QColor(Qt::black);
    // Moves in steps of 1% and stops at the first that passes, so a colour that is already
    // readable comes back unchanged. If none passes, the result is plain white or black.
    for (int step = 0; step <= 100; ++step) {
        const QColor candidate = mix(color, towards, step / 100.0);
        const bool readable =
            std::all_of(backgrounds.begin(), backgrounds.end(),
                        [&](const QColor& bg) { return contrast(candidate, bg) >= ratio; });
        if (readable) {
            return candidate;
        }
    }
    return towards;
}

QColor VeskDesign::windowBackground() const {
    return palette().color(QPalette::Active, QPalette::Window);
}
bool VeskDesign::dark() const {
    return isDarkPalette(palette());
}

QString VeskDesign::monospaceFamily() const {
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

QString VeskDesign::icon(const QString& symbol, const QColor& color) const {
    if (symbol.isEmpty()) {
        return {};
    }
    // The "#" is cut off because it would start a URL fragment; opaque recording red ends the
    // address as ffe53a30, alpha first.
    return QStringLiteral("image://vesk/%1/%2").arg(symbol, color.name(QColor::HexArgb).mid(1));
}

QColor VeskDesign::withAlpha(const QColor& color, qreal alpha) const {
    QColor c = color;
    // Scales the alpha the colour already has: 0.5 applied to 0.5 gives 0.25.
    c.setAlphaF(float(c.alphaF() * alpha));
    return c;
}

void VeskDesign::showToolTip(QQuickItem* item, const QString& text) {
    if (!item || text.isEmpty() || !item->window()) {
        return;
    }
    m_toolTipOwner = item;
    const QPointF below = item->mapToGlobal(QPointF(item->width() / 2, item->height() + 6));
    QToolTip::showText(below.toPoint(), text);
}

void VeskDesign::hideToolTip(QQuickItem* item) {
    // An item can only hide its own tip, so a late call from one just left does not close its
    // neighbour's. A null item hides whichever is showing.
    if (item && item != m_toolTipOwner) {
        return;
    }
    m_toolTipOwner.clear();
    QToolTip::hideText();
}

void VeskDesign::refresh() {
    m_preferences.refresh();
}

void VeskDesign::setCompositing(bool compositing) {
    if (compositing != m_compositing) {
        m_compositing = compositing;
        emit appearanceChanged();
    }
}

QImage VeskDesign::menuBarImage(const QColor& color, qreal devicePixelRatio) {
    const int side = qRound(18 * devicePixelRatio);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // Set before painting, so the figures below stay in 18 x 18 units while a ratio of 2 fills 36
    // x 36 pixels.
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // A rounded frame with a dot: the outline of a screen being recorded. The
    // figure is symmetric, so the top-left origin changes nothing.
    QPainterPath frame;
    // The pen reaches 0.9 beyond this outline, from 0.1 to 17.9 across, which just fits the image.
    frame.addRoundedRect(QRectF(1, 2.5, 16, 13), 3.5, 3.5);
    painter.setPen(QPen(color, 1.8));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(frame);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(6.5, 6.5, 5, 5));
    return image;
}

} // namespace quillet
