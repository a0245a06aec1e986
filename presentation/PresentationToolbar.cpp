#include "PresentationToolbar.h"

#include "PresentationSession.h"
#include "ui/QuilletQml.h"
#include "ui/VeskDesign.h"

#include <QPainterPath>
#include <QQmlEngine>
#include <QRegion>

namespace quillet {

PresentationToolbar::PresentationToolbar(PresentationSession& session, bool compositing) {
    configureQuilletQml(*engine());
    setTitle(QStringLiteral("Quillet drawing tools"));
    setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
             Qt::WindowDoesNotAcceptFocus | Qt::BypassWindowManagerHint |
             Qt::NoDropShadowWindowHint);
    // Shown without being activated (no user time on X11).
    setProperty("_q_showWithoutActivating", true);
    if (VeskDesign* vesk = veskDesign(*engine())) {
        vesk->setCompositing(compositing);
    }
    if (compositing) {
        QSurfaceFormat surface = format();
        surface.setAlphaBufferSize(8);
        setFormat(surface);
        setColor(Qt::transparent);
    } else {
        // Without blending the transparent corners would draw black.
        QPainterPath path;
        path.addRoundedRect(QRectF(0, 0, toolbarWidth, toolbarHeight), cornerRadius, cornerRadius);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
    setResizeMode(QQuickView::SizeRootObjectToView);
    resize(toolbarWidth, toolbarHeight);
    setInitialProperties({{QStringLiteral("session"), QVariant::fromValue<QObject*>(&session)}});
    setSource(QUrl(QStringLiteral("qrc:/quillet/presentation/qml/PresentationControls.qml")));
    for (const auto& error : errors()) {
        qWarning("%s", qPrintable(error.toString()));
    }
}

PresentationToolbar::~PresentationToolbar() = default;

// For an available area of 1920 x 1040 at 0, 0 this gives x = 960 - 245 = 715 and y = 1040 - 24 -
// 78 = 938.
QPoint PresentationToolbar::originOn(const QRect& availableGeometry) {
    return {availableGeometry.x() + availableGeometry.width() / 2 - toolbarWidth / 2,
            availableGeometry.y() + availableGeometry.height() - bottomMargin - toolbarHeight};
}

} // namespace quillet
