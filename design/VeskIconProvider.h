#pragma once

#include <QColor>
#include <QImage>
#include <QQuickImageProvider>

namespace quillet {

// Serves the symbols in ui/icons as "image://vesk/<symbol>/<aarrggbb>": the
// monochrome drawing filled with the given colour.
class VeskIconProvider : public QQuickImageProvider {
public:
    VeskIconProvider();

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    // The symbol drawn at `pixelSize` in `color`; a null image for an unknown symbol.
    static QImage render(const QString& symbol, const QColor& color, QSize pixelSize);
    static bool exists(const QString& symbol);
};

} // namespace quillet
