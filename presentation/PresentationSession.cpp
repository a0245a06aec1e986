#include "PresentationSession.h"

#include "DrawingPanel.h"
#include "PresentationToolbar.h"
#include "RefreshTicker.h"
#include "annotations/AnnotationDocument.h"
#include "base/Error.h"
#include "base/HostClock.h"
#include "capture/DesktopShell.h"
#include "capture/DrawingLayer.h"
#include "capture/ScreenArrangement.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace quillet {

namespace {

bool samples(PresentationTool tool) {
    return tool == PresentationTool::laser || tool == PresentationTool::hand;
}

bool usable(const QRectF& rect) {
    return rect.width() > 0 && rect.height() > 0;
}

// Left and top edges inside, right and bottom ones outside.
bool containsHalfOpen(const QRectF& rect, QPointF p) {
    // QRectF::contains() would count the right and bottom edges as inside. With left 100 and width
    // 800, a mouse at x 900 is outside here, so the normalised position stays below 1.
    return p.x() >= rect.left() && p.x() < rect.left() + rect.width() && p.y() >= rect.top() &&
           p.y() < rect.top() + rect.height();
}

// The first screen in Qt's order that the frame touches, even if another one holds more of it;
// null when the frame lies off every screen.
QScreen* screenUnder(const QRect& frame) {
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->geometry().intersects(frame)) {
            return screen;
        }
    }
    return nullptr;
}

} // namespace

void PresentationSession::WindowDeleter::operator()(QWindow* window) const {
    // A window may be closed from inside its own event handling (the
    // toolbar's stop button): it goes once that has returned.
    window->hide();
    window->deleteLater();
}

PresentationSession::PresentationSession(QObject* parent)
    : QObject(parent)
    , m_hostNow([] { return HostClock::now(); })
    , m_pointer([] { return QPointF(QCursor::pos()); }) {
    // A drag of the bubble moves it many times: one look after the batch.
    m_controlsMoved.setSingleShot(true);
    m_controlsMoved.setInterval(0);
    connect(&m_controlsMoved, &QTimer::timeout, this, &PresentationSession::leaveControlsOut);
}

PresentationSession::~PresentationSession() {
    // Nothing of the windows is handling an event now: they go at once.
    delete m_canvas.release();
    // release() has emptied both pointers by the time close() runs, so it skips the windows and
    // only drops the ticker and resets the state.
    delete m_toolbar.release();
    close();
}

void PresentationSession::setHostTimeSource(HostTimeSource source) {
    m_hostNow = std::move(source);
}

void PresentationSession::setPointerSource(PointerSource source) {
    m_pointer = std::move(source);
}

QString PresentationSession::toolName() const {
    const std::string_view name = quillet::toolName(m_tool);
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

double PresentationSession::tickRate() const {
    return m_ticker ? m_ticker->rate() : 0;
}

bool PresentationSession::ticking() const {
    return m_ticker && m_ticker->running();
}

void PresentationSession::updateTicker() {
    if (m_ticker) {
        // Drawing tools need no ticks until the limit is reached; then one tick has to run to show
        // the message and go back to interact, after which the ticker sleeps again.
        m_ticker->setRunning(
            m_enabled && (samples(m_tool) ||
                          (m_sampleCount >= sampleLimit && m_tool != PresentationTool::interact)));
    }
}

void PresentationSession::setTool(PresentationTool tool) {
    if (tool != m_tool) {
        m_tool = tool;
        emit toolChanged();
    }
}

void PresentationSession::setMessage(const QString& message) {
    if (message != m_message) {
        m_message = message;
        emit messageChanged();
    }
}

void PresentationSession::setEnabled(bool enabled) {
    if (enabled != m_enabled) {
        m_enabled = enabled;
        updateTicker();
        emit enabledChanged();
    }
}

void PresentationSession::start(const QRectF& rect, const QString& sidecar, bool enabled,
                                Clock clock) {
    close();
    // A warning of the last recording is not this one's.
    setMessage(QString());
    setEnabled(enabled);
    m_clock = std::move(clock);
    m_sidecar = sidecar.isEmpty() ? std::nullopt : std::optional<QString>(sidecar);
    m_timeline = {};
    m_sampleCount = 0;
    m_lastInputTime = 0;

    if (m_layer) {
        m_geometry = rect;
        QPointer<PresentationSession> self = this;
        m_layer->onStop = [self] {
            if (self) {
                self->stop();
            }
        };
        m_layer->onTool = [self](const QString& name) {
            if (const std::optional<PresentationTool> tool = toolFromName(name); tool && self) {
                self->setTool(*tool);
            }
        };
        if (!m_layer->start(rect)) {
            setMessage(QCoreApplication::translate("PresentationSession",
                                                   "The drawing tools could not be shown."));
        }
        return;
    }
    m_canvas.reset(new DrawingPanel(*this));
    m_toolbar.reset(
        new PresentationToolbar(*this, m_shell && m_shell->compositingManagerRunning()));
    m_leftOut = QRegion();
    m_leftOutFrame = QRect();
    QCoreApplication::instance()->installEventFilter(this);
    updateGeometry(rect);
    placeToolbar();
    bringToFront();
    select(PresentationTool::interact);
    startTicker();
}

void PresentationSession::close() {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->removeEventFilter(this);
    }
    m_controlsMoved.stop();
    if (m_layer) {
        m_layer->close();
    }
    m_ticker.reset();
    m_activeMark.reset();
    if (m_canvas && m_shell && m_canvas->isVisible()) {
        m_shell->returnKeyboard(*m_canvas);
    }
    m_canvas.reset();
    m_toolbar.reset();
    setTool(PresentationTool::interact);
}

bool PresentationSession::layerShown() const {
    return m_layer && m_layer->running();
}

bool PresentationSession::hasCanvas() const {
    return m_canvas != nullptr || layerShown();
}

AnnotationTimeline PresentationSession::layerTimeline(const QByteArray& document) {
    AnnotationTimeline timeline;
    try {
        timeline = AnnotationDocument::decode(document);
    } catch (const Error& error) {
        qWarning("The drawing layer's drawings could not be read: %s",
                 qPrintable(error.description()));
        return {};
    }
    for (AnnotationMark& mark : timeline.marks) {
        mark.began = m_clock(mark.began);
        if (mark.ended) {
            mark.ended = m_clock(*mark.ended);
        }
        for (double& sample : mark.samples) {
            sample = m_clock(sample);
        }
    }
    for (PointerSample& sample : timeline.pointers) {
        sample.time = m_clock(sample.time);
    }
    return timeline;
}

AnnotationTimeline PresentationSession::finish() {
    if (layerShown()) {
        const QByteArray document = m_layer->finish();
        m_timeline = document.isEmpty() ? AnnotationTimeline{} : layerTimeline(document);
    }
    if (!m_timeline.isEmpty()) {
        m_timeline.pointers.push_back({mediaNow(), std::nullopt, PresentationTool::interact});
    }
    persist();
    AnnotationTimeline result = std::move(m_timeline);
    close();
    m_timeline = {};
    m_sidecar.reset();
    return result;
}

void PresentationSession::clearTimeline() {
    m_timeline = {};
    m_sidecar.reset();
}

void PresentationSession::updateGeometry(const QRectF& rect) {
    if (!usable(rect)) {
        if (m_canvas) {
            m_canvas->hide();
        }
        return;
    }
    m_geometry = rect;
    if (layerShown()) {
        m_layer->setGeometry(rect);
        return;
    }
    if (!m_canvas) {
        return;
    }
    m_canvas->setGeometry(rect.toAlignedRect());
    // An overlay hidden by an empty rectangle comes back with a usable one.
    if (m_enabled && m_toolbar && m_toolbar->isVisible() && !m_canvas->isVisible()) {
        bringToFront();
        applyTool();
    }
    leaveControlsOut();
    needsDisplay();
}

void PresentationSession::placeToolbar() {
    if (!m_canvas || !m_toolbar) {
        return;
    }
    if (QScreen* screen = screenUnder(m_canvas->geometry())) {
        const std::optional<QRect> remembered =
            rememberedPlace(QLatin1String(toolbarPlaceKey), QLatin1String(toolbarPlacesGroup));
        if (remembered && screen->availableGeometry().intersects(*remembered)) {
            m_toolbar->setPosition(remembered->topLeft());
        } else {
            m_toolbar->setPosition(PresentationToolbar::originOn(screen->availableGeometry()));
        }
    }
}

void PresentationSession::toolbarMoved() {
    if (m_toolbar) {
        rememberPlace(QLatin1String(toolbarPlaceKey), QLatin1String(toolbarPlacesGroup),
                      m_toolbar->geometry());
    }
}

void PresentationSession::bringToFront() {
    if (m_canvas && usable(m_geometry)) {
        m_canvas->show();
        m_canvas->raise();
        if (m_shell) {
            m_shell->keepOnAllDesktops(*m_canvas);
        }
    }
    if (m_toolbar) {
        m_toolbar->show();
        m_toolbar->raise();
        if (m_shell) {
            m_shell->keepOnAllDesktops(*m_toolbar);
        }
    }
    leaveControlsOut();
}

void PresentationSession::leaveControlsOut() {
    if (!m_canvas || !m_canvas->isVisible() || !m_shell) {
        return;
    }
    QRegion controls;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window != m_canvas.get() && window->isVisible()) {
            controls |= window->frameGeometry();
        }
    }
    if (m_controlAreas) {
        for (const QRect& area : m_controlAreas()) {
            controls |= area;
        }
    }
    // The shape is the window's own: one that moved needs it anew.
    const QRect frame = m_canvas->geometry();
    if (m_tool == PresentationTool::interact) {
        // Nothing but the marks is kept while interacting: clicks pass by the
        // input region too, but mutter, for an overlay on Xwayland, forgets
        // that at the window's next picture and keeps only this.
        controls |= QRegion(frame) - shownMarks();
    }
    controls &= frame;
    if (controls != m_leftOut || frame != m_leftOutFrame) {
        m_leftOut = controls;
        m_leftOutFrame = frame;
        m_shell->leaveOut(*m_canvas, controls);
        // The compositor takes a new shape with the window's next picture.
        m_canvas->refresh();
    }
}

QRegion PresentationSession::shownMarks() const {
    // Wider than any stroke, arrow head or pen cap.
    constexpr int margin = 24;
    QRegion shown;
    const double now = mediaNow();
    for (const AnnotationMark& mark : m_timeline.marks) {
        if (!mark.isShownAt(now) || mark.points.empty()) {
            continue;
        }
        QRectF box;
        for (const MarkPoint& p : mark.points) {
            const QPointF at(m_geometry.left() + p.x * m_geometry.width(),
                             m_geometry.top() + p.y * m_geometry.height());
            box |= QRectF(at, QSizeF(1, 1));
        }
        shown |= box.toAlignedRect().adjusted(-margin, -margin, margin, margin);
    }
    return shown;
}

bool PresentationSession::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
        if (watched->isWindowType() && watched != m_canvas.get()) {
            m_controlsMoved.start();
        }
        break;
    default:
        break;
    }
    return false;
}

void PresentationSession::applyTool() {
    if (!m_canvas || !m_canvas->isVisible()) {
        return;
    }
    leaveControlsOut();
    if (draws(m_tool)) {
        if (m_shell) {
            m_shell->setClickThrough(*m_canvas, false);
        }
        m_canvas->raise();
        if (m_toolbar) {
            m_toolbar->raise();
        }
        if (m_shell) {
            m_shell->takeKeyboard(*m_canvas);
        } else {
            m_canvas->requestActivate();
        }
    } else if (m_shell) {
        m_shell->setClickThrough(*m_canvas, true);
        m_shell->returnKeyboard(*m_canvas);
    }
}

void PresentationSession::startTicker() {
    double rate = 60;
    if (m_canvas) {
        if (QScreen* screen = screenUnder(m_canvas->geometry()); screen) {
            // Never below 60: a 50 Hz screen gets 60 ticks a second, a 144 Hz one 144. Without a
            // screen under the overlay it stays 60.
            rate = std::max(rate, screen->refreshRate());
        }
    }
    if (m_canvas) {
        m_canvas->setFrameRate(rate);
    }
    // Held weakly: a released session stops sampling.
    QPointer<PresentationSession> self = this;
    m_ticker = std::make_unique<RefreshTicker>(rate, m_hostNow, [self] {
        if (self) {
            self->tick();
        }
    });
    updateTicker();
}

void PresentationSession::needsDisplay() {
    if (m_canvas) {
        m_canvas->needsDisplay();
    }
}

void PresentationSession::setVisible(bool visible) {
    if (layerShown()) {
        setEnabled(visible);
        if (!visible) {
            setTool(PresentationTool::interact);
        }
        m_layer->setVisible(visible);
        return;
    }
    if (!m_canvas) {
        return;
    }
    if (visible) {
        setEnabled(true);
        bringToFront();
        applyTool();
        return;
    }
    clear();
    select(PresentationTool::interact);
    setEnabled(false);
    if (m_shell && m_canvas->isVisible()) {
        m_shell->returnKeyboard(*m_canvas);
    }
    m_canvas->hide();
    if (m_toolbar) {
        m_toolbar->hide();
    }
}

void PresentationSession::select(PresentationTool tool) {
    if (layerShown()) {
        setTool(tool);
        const std::string_view name = quillet::toolName(tool);
        m_layer->select(QString::fromLatin1(name.data(), qsizetype(name.size())));
        return;
    }
    m_activeMark.reset();
    setTool(tool);
    applyTool();
    // Recorded even when the tool stays the same.
    m_timeline.pointers.push_back({mediaNow(), std::nullopt, tool});
    updateTicker();
    needsDisplay();
}

void PresentationSession::selectTool(const QString& name) {
    if (const std::optional<PresentationTool> tool = toolFromName(name)) {
        select(*tool);
    }
}

void PresentationSession::stop() {
    // Later, from the event loop: stopping closes this toolbar, whose
    // button is still handling the press.
    QPointer<PresentationSession> self = this;
    QTimer::singleShot(0, this, [self] {
        if (self && self->onStop) {
            self->onStop();
        }
    });
}

void PresentationSession::tick() {
    if (!m_enabled) {
        return;
    }
    if (samples(m_tool) && m_sampleCount < sampleLimit) {
        std::optional<MarkPoint> point;
        const QPointF mouse = m_pointer();
        if (usable(m_geometry) && containsHalfOpen(m_geometry, mouse)) {
            point = MarkPoint{(mouse.x() - m_geometry.left()) / m_geometry.width(),
                              (mouse.y() - m_geometry.top()) / m_geometry.height()};
        }
        m_timeline.pointers.push_back({mediaNow(), point, m_tool});
        ++m_sampleCount;
        if (m_sampleCount % persistInterval == 0) {
            persist();
        }
    }
    if (m_sampleCount >= sampleLimit && m_tool != PresentationTool::interact) {
        setMessage(limitMessage());
        select(PresentationTool::interact);
    }
    if (samples(m_tool)) {
        needsDisplay();
    }
}

double PresentationSession::inputTime(std::optional<double> timestamp) {
    // Times never run backwards within a session: after an event at 5.00, one that maps to 4.98 is
    // also given 5.00.
    const double t = std::max(m_lastInputTime, m_clock(timestamp ? *timestamp : m_hostNow()));
    m_lastInputTime = t;
    return t;
}

AnnotationMark* PresentationSession::markWithId(const QUuid& id) {
    // Searched from the newest back, since the active mark was the last one added by begin().
    for (auto it = m_timeline.marks.rbegin(); it != m_timeline.marks.rend(); ++it) {
        if (it->id == id) {
            return &*it;
        }
    }
    return nullptr;
}

void PresentationSession::begin(MarkPoint point, std::optional<double> timestamp) {
    if (!draws(m_tool) || m_sampleCount >= sampleLimit) {
        return;
    }
    const double t = inputTime(timestamp);
    const QUuid id = QUuid::createUuid();
    m_activeMark = id;
    // Points and sample times start with one entry each and move() appends to both, so the two
    // lists stay the same length and point i belongs to sample i.
    m_timeline.marks.push_back({id, m_tool, {point}, t, std::nullopt, {t}});
    ++m_sampleCount;
    // The ticker sleeps while a pen draws; reaching the limit wakes it so that tick() can show the
    // message. Until then further points are dropped.
    if (m_sampleCount >= sampleLimit) {
        updateTicker();
    }
    needsDisplay();
}

void PresentationSession::move(MarkPoint point, std::optional<double> timestamp) {
    if (m_sampleCount >= sampleLimit || !m_activeMark) {
        return;
    }
    AnnotationMark* mark = markWithId(*m_activeMark);
    if (!mark) {
        return;
    }
    mark->points.push_back(point);
    mark->samples.push_back(inputTime(timestamp));
    ++m_sampleCount;
    if (m_sampleCount >= sampleLimit) {
        updateTicker();
    }
    needsDisplay();
}

void PresentationSession::endMark() {
    m_activeMark.reset();
    persist();
}

void PresentationSession::undo() {
    for (auto it = m_timeline.marks.rbegin(); it != m_timeline.marks.rend(); ++it) {
        if (!it->ended) {
            it->ended = mediaNow();
            break;
        }
    }
    m_activeMark.reset();
    leaveControlsOut();
    needsDisplay();
    persist();
}

void PresentationSession::clear() {
    const double t = mediaNow();
    for (AnnotationMark& mark : m_timeline.marks) {
        if (!mark.ended) {
            mark.ended = t;
        }
    }
    m_activeMark.reset();
    leaveControlsOut();
    needsDisplay();
    persist();
}

void PresentationSession::escape() {
    // The stroke being drawn is the newest open mark, so undo() ends exactly that one. Without a
    // stroke, earlier marks are left alone.
    if (m_activeMark) {
        undo();
    }
    select(PresentationTool::interact);
}

void PresentationSession::persist() {
    if (!m_sidecar) {
        return;
    }
    try {
        AnnotationDocument::write(m_timeline, *m_sidecar);
    } catch (const Error& error) {
        setMessage(persistFailurePrefix() + error.description());
    }
}

} // namespace quillet
