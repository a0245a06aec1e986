#include "VeskIconProvider.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

namespace quillet {

namespace {
QString pathOf(const QString& symbol) {
    return QStringLiteral(":/quillet/design/icons/%1.svg").arg(symbol);
}
} // namespace

VeskIconProvider::VeskIconProvider()
    : QQuickImageProvider(QQuickImageProvider::Image) {}

bool VeskIconProvider::exists(const QString& symbol) {
    return QFile::exists(pathOf(symbol));
}

QImage VeskIconProvider::render(const QString& symbol, const QColor& color, QSize pixelSize) {
    QSvgRenderer svg(pathOf(symbol));
    if (!svg.isValid() || pixelSize.isEmpty()) {
        return {};
    }
    QImage image(pixelSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter);
    // Only the shape counts: the drawing's own colour is replaced.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    return image;
}

QImage VeskIconProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    const qsizetype slash = id.lastIndexOf(u'/');
    const QString symbol = slash < 0 ? id : id.left(slash);
    QColor color = slash < 0 ? QColor(Qt::black) : QColor(u'#' + id.mid(slash + 1));
    if (!color.isValid()) {
        color = Qt::black;
    }
    const QSize pixels =
        requestedSize.isValid() && !requestedSize.isEmpty() ? requestedSize : QSize(24, 24);
    QImage image = render(symbol, color, pixels);
    if (size) {
        *size = image.size();
    }
    return image;
}

} // namespace quillet
