#include "CapturePanel.h"

#include "CaptureMenuState.h"
#include "FileClipboard.h"
#include "FileManager.h"
#include "PanelPlacement.h"
#include "QuilletQml.h"
#include "capture/DesktopShell.h"
#include "design/DesignQml.h"
#include "design/VeskDesign.h"
#include "recorder/Recorder.h"
#include "screenshots/ScreenshotService.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QPainterPath>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRegion>
#include <QTimer>
#include <QUrl>

namespace quillet {

CapturePanel::CapturePanel(Recorder& recorder, ScreenshotService& screenshots,
                           CaptureMenuState& menuState, DesktopShell& shell, Style style)
    : m_shell(shell)
    , m_style(style) {
    configureQuilletQml(*engine());
    setTitle(QStringLiteral("Quillet"));
    if (m_style == Style::floating) {
        setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        QSurfaceFormat surface = format();
        surface.setAlphaBufferSize(8);
        setFormat(surface);
        setColor(Qt::transparent);
    } else {
        setFlags(Qt::Window);
        setColor(QGuiApplication::palette().color(QPalette::Window));
    }
    setResizeMode(QQuickView::SizeRootObjectToView);
    resize(panelWidth, panelPlacement::minimumHeight);
    setInitialProperties(
        {{QStringLiteral("recorder"), QVariant::fromValue<QObject*>(&recorder)},
         {QStringLiteral("screenshots"), QVariant::fromValue<QObject*>(&screenshots)},
         {QStringLiteral("menuState"), QVariant::fromValue<QObject*>(&menuState)}});
    setSource(QUrl(QStringLiteral("qrc:/quillet/ui/qml/CapturePanelContent.qml")));
    if (status() == QQuickView::Error) {
        for (const auto& error : errors()) {
            qWarning("%s", qPrintable(error.toString()));
        }
        return;
    }
    QQuickItem* root = rootObject();
    connect(root, &QQuickItem::implicitHeightChanged, this, &CapturePanel::contentHeightChanged);
    if (QObject* view = recorderView()) {
        connect(view, SIGNAL(revealRequested(QString)), this, SLOT(reveal(QString)));
        connect(view, SIGNAL(openRequested(QString)), this, SLOT(openFile(QString)));
        connect(view, SIGNAL(quitRequested()), this, SLOT(quit()));
        connect(view, SIGNAL(copyRequested(QString)), this, SLOT(copy(QString)));
        connect(view, SIGNAL(copyFileRequested(QString)), this, SLOT(copyFile(QString)));
    }
    contentHeightChanged();
    if (VeskDesign* vesk = design()) {
        vesk->setCompositing(m_shell.compositingManagerRunning());
        connect(vesk, &VeskDesign::appearanceChanged, this, &CapturePanel::updateSurface);
    }
    updateSurface();
}

CapturePanel::~CapturePanel() = default;

void CapturePanel::setShortcuts(QObject* shortcuts) {
    if (QQuickItem* root = rootObject()) {
        root->setProperty("shortcuts", QVariant::fromValue(shortcuts));
    }
}

QQuickItem* CapturePanel::recorderView() const {
    QQuickItem* root = rootObject();
    return root ? root->findChild<QQuickItem*>(QStringLiteral("recorderView")) : nullptr;
}

VeskDesign* CapturePanel::design() {
    return veskDesign(*engine());
}

void CapturePanel::present() {
    if (VeskDesign* vesk = design()) {
        vesk->refresh();
        vesk->setCompositing(m_shell.compositingManagerRunning());
    }
    show();
    raise();
    requestActivate();
    if (m_style == Style::floating) {
        m_shell.keepOnAllDesktops(*this);
    }
}

void CapturePanel::reveal(const QString& path) {
    QPointer<QQuickItem> view = recorderView();
    if (view) {
        view->setProperty("unopenedPath", QString());
    }
    revealInFileManager(path, [view, path] {
        if (view) {
            view->setProperty("unopenedPath", path);
        }
    });
}

void CapturePanel::copy(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

void CapturePanel::openFile(const QString& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void CapturePanel::copyFile(const QString& path) {
    copyFileToClipboard(path);
}

void CapturePanel::quit() {
    QCoreApplication::quit();
}

void CapturePanel::hideEvent(QHideEvent* event) {
    QQuickView::hideEvent(event);
    // What could not be shown was said for that opening only.
    if (QQuickItem* view = recorderView()) {
        view->setProperty("unopenedPath", QString());
    }
    if (VeskDesign* vesk = design()) {
        vesk->hideToolTip(nullptr);
    }
}

void CapturePanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        hide();
        event->accept();
        return;
    }
    QQuickView::keyPressEvent(event);
}

void CapturePanel::resizeEvent(QResizeEvent* event) {
    QQuickView::resizeEvent(event);
    updateSurface();
}

void CapturePanel::contentHeightChanged() {
    // After the layout pass that reported the height.
    QTimer::singleShot(0, this, [this] {
        QQuickItem* root = rootObject();
        if (!root) {
            return;
        }
        if (auto h = panelPlacement::adjustedHeight(root->implicitHeight(), height())) {
            const QSize size(panelWidth, *h);
            // Moved and resized in one step, so the anchored edge never jumps.
            const std::optional<QPoint> at = m_placement ? m_placement(size) : std::nullopt;
            // Top-left origin: keeping y keeps the top edge, so it grows downwards.
            setGeometry(QRect(at.value_or(position()), size));
        }
    });
}

void CapturePanel::updateSurface() {
    if (m_style == Style::window) {
        return; // a solid window of the desktop's own shape
    }
    // Without a compositing manager the transparent corners would draw black:
    // shape the window to the rounded surface instead.
    if (VeskDesign* vesk = design(); vesk && vesk->compositing()) {
        setMask(QRegion());
        return;
    }
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, QQuickView::width(), QQuickView::height()), cornerRadius,
                        cornerRadius);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

} // namespace quillet
