#include "RecordingNotch.h"

#include "QuilletQml.h"
#include "capture/DesktopShell.h"
#include "design/DesignQml.h"
#include "design/VeskDesign.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainterPath>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <algorithm>

namespace quillet {

namespace {

std::shared_ptr<QQmlEngine> makeEngine() {
    auto engine = std::make_shared<QQmlEngine>();
    configureQuilletQml(*engine);
    return engine;
}

} // namespace

RecordingNotch::RecordingNotch(Recorder& recorder, DesktopShell& shell,
                               std::shared_ptr<QQmlEngine> engine)
    : m_recorder(&recorder)
    , m_shell(shell)
    , m_engine(engine ? std::move(engine) : makeEngine()) {
    auto* app = qGuiApp;
    m_screenObservers << connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* s) {
        watchScreen(s);
        configure();
    });
    m_screenObservers << connect(app, &QGuiApplication::screenRemoved, this,
                                 [this] { configure(); });
    m_screenObservers << connect(app, &QGuiApplication::primaryScreenChanged, this,
                                 [this] { configure(); });
    for (QScreen* s : QGuiApplication::screens()) {
        watchScreen(s);
    }
    // A window being recorded may be dragged to another monitor.
    connect(&recorder, &Recorder::elapsedChanged, this, [this] {
        if (m_view && m_recorder && recordedScreen() != m_view->screen()) {
            configure();
        }
    });
    m_screenObservers << connect(&recorder, &Recorder::warningChanged, this,
                                 [this] { configure(); });
    configure();
}

RecordingNotch::~RecordingNotch() {
    close();
}

Recorder::IndicatorFactory RecordingNotch::factory(DesktopShell& shell) {
    // The outer pointer is a slot shared by copies of the returned function, so the engine made by
    // the first call serves later ones. The shell is captured by reference and must outlive the
    // function.
    auto shared = std::make_shared<std::shared_ptr<QQmlEngine>>();
    return [&shell, shared](Recorder& recorder) -> std::unique_ptr<RecordingIndicator> {
        if (!*shared) {
            *shared = makeEngine();
        }
        return std::make_unique<RecordingNotch>(recorder, shell, *shared);
    };
}

QRect RecordingNotch::frameOn(const QRect& screenGeometry, const QRect& available, int notchWidth) {
    const int width = notchWidth + 2 * sideWidth;
    const int centre = screenGeometry.x() + screenGeometry.width() / 2;
    const int top =
        available.isEmpty() ? screenGeometry.y() : std::max(screenGeometry.y(), available.y());
    return QRect(centre - width / 2, top, width, barHeight);
}

std::optional<QRect> RecordingNotch::frameBeside(const QRect& area, const QRect& available,
                                                 QSize size) {
    // Far enough from the area that its antialiased corners stay out.
    constexpr int gap = 4;
    const auto clamped = [&](int from, int length, int low, int high) {
        return std::clamp(from, low, std::max(low, high - length));
    };
    const int x = clamped(area.center().x() - size.width() / 2, size.width(), available.left(),
                          available.right() + 1);
    const int y = clamped(area.top(), size.height(), available.top(), available.bottom() + 1);
    const QRect candidates[] = {
        QRect(QPoint(x, area.bottom() + 1 + gap), size),
        QRect(QPoint(x, area.top() - gap - size.height()), size),
        QRect(QPoint(area.right() + 1 + gap, y), size),
        QRect(QPoint(area.left() - gap - size.width(), y), size),
    };
    for (const QRect& frame : candidates) {
        if (available.contains(frame) && !frame.intersects(area)) {
            return frame;
        }
    }
    return std::nullopt;
}

QScreen* RecordingNotch::recordedScreen() const {
    const Recording* recording = m_recorder ? m_recorder->currentRecording() : nullptr;
    const QRect recorded = recording ? recording->captureRect.toAlignedRect() : QRect();
    QScreen* best = nullptr;
    qint64 most = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect overlap = screen->geometry().intersected(recorded);
        const qint64 area = qint64(overlap.width()) * overlap.height();
        if (!overlap.isEmpty() && area > most) {
            best = screen;
            most = area;
        }
    }
    return best ? best : QGuiApplication::primaryScreen();
}

void RecordingNotch::watchScreen(QScreen* screen) {
    m_screenObservers << connect(screen, &QScreen::geometryChanged, this, [this] { configure(); });
    m_screenObservers << connect(screen, &QScreen::availableGeometryChanged, this,
                                 [this] { configure(); });
}

void RecordingNotch::configure() {
    if (!m_recorder) {
        return;
    }
    QScreen* screen = recordedScreen();
    if (!screen) {
        return;
    }
    QRect frame = frameOn(screen->geometry(), screen->availableGeometry());
    if (!m_recorder->warning().isEmpty()) {
        frame.setHeight(frame.height() + warningHeight);
    }
    const Recording* recording = m_recorder->currentRecording();
    if (recording && recording->recordingArea) {
        const QRect available = screen->availableGeometry().isEmpty() ? screen->geometry()
                                                                      : screen->availableGeometry();
        if (const auto beside =
                frameBeside(recording->captureRect.toAlignedRect(), available, frame.size())) {
            frame = *beside;
        }
    }
    // A fresh view each time, as on every screen change.
    auto view = std::make_unique<QQuickView>(m_engine.get(), nullptr);
    view->setTitle(QCoreApplication::translate("RecordingNotch", "Quillet recording"));
    view->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                   Qt::WindowDoesNotAcceptFocus);
    // Shown without being activated (no user time on X11).
    view->setProperty("_q_showWithoutActivating", true);
    const bool translucent = m_shell.compositingManagerRunning();
    if (VeskDesign* vesk = veskDesign(*view->engine())) {
        vesk->setCompositing(translucent);
    }
    if (translucent) {
        QSurfaceFormat surface = view->format();
        surface.setAlphaBufferSize(8);
        view->setFormat(surface);
        view->setColor(Qt::transparent);
    } else {
        view->setColor(Qt::black);
        QPainterPath path;
        path.addRoundedRect(QRectF(0, -cornerRadius, frame.width(), frame.height() + cornerRadius),
                            cornerRadius, cornerRadius);
        view->setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setInitialProperties(
        {{QStringLiteral("recorder"), QVariant::fromValue<QObject*>(m_recorder.data())},
         {QStringLiteral("notchWidth"), 0},
         {QStringLiteral("barHeight"), barHeight},
         {QStringLiteral("warningHeight"), warningHeight}});
    view->setSource(QUrl(QStringLiteral("qrc:/quillet/ui/qml/RecordingNotchView.qml")));
    for (const auto& error : view->errors()) {
        qWarning("%s", qPrintable(error.toString()));
    }
    view->setScreen(screen);
    view->setGeometry(frame);
    dropView();
    m_view = std::move(view);
    if (m_shown) {
        orderFrontRegardless();
    }
}

void RecordingNotch::orderFrontRegardless() {
    if (!m_view) {
        return;
    }
    m_shown = true;
    m_view->show();
    m_view->raise();
    m_shell.keepOnAllDesktops(*m_view);
}

void RecordingNotch::close() {
    for (const auto& c : m_screenObservers) {
        disconnect(c);
    }
    m_screenObservers.clear();
    m_shown = false;
    dropView();
}

void RecordingNotch::dropView() {
    if (!m_view) {
        return;
    }
    // The stop button's own click may be what closes us: the view goes once
    // that handler has returned, and its engine stays until then.
    m_view->hide();
    // From here window() returns null, and deleteLater() alone is responsible for the old view.
    QQuickView* view = m_view.release();
    QObject::connect(view, &QObject::destroyed, [engine = m_engine] { Q_UNUSED(engine); });
    view->deleteLater();
}

} // namespace quillet
