#include "X11ContentPicker.h"

#include "AreaSelectionOverlay.h"
#include "PickerOverlay.h"
#include "X11ContentFilters.h"
#include "X11Session.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <unistd.h>

namespace quillet::x11 {

namespace {
// A compositing manager needs a frame or two to take the dimmed layer off the
// screen; a recording that started at once would begin with it.
constexpr int compositorSettleMs = 100;
// How long the grabber may go without holding its grabs before the session fails. Without a limit,
// an overlay that is never exposed would leave present() unanswered.
constexpr int showTimeoutMs = 3000;
} // namespace

struct X11ContentPicker::Presentation {
    PickerMode mode = PickerMode::singleDisplay;
    std::vector<X11Display> displays;
    std::vector<X11Window> windows; // offered ones, topmost first
    ScreenMapping mapping;
    bool compositor = false;
    std::vector<std::unique_ptr<PickerOverlay>> overlays;
    PickerOverlay* grabber = nullptr;
    bool grabbed = false;
    uint64_t number = 0;
    std::optional<ContentFilter> highlight;
    std::optional<X11Window> highlightedWindow;
    QString label;
    // Each display's name for people, in the order of `displays`.
    std::vector<QString> displayLabels;
};

QString X11ContentPicker::displayLabel(const QString& manufacturer, const QString& model,
                                       int number) {
    const QString maker = manufacturer.trimmed();
    const QString name = model.trimmed();
    if (name.isEmpty()) {
        return QCoreApplication::translate("X11ContentPicker", "Display %1").arg(number);
    }
    return maker.isEmpty() || name.contains(maker, Qt::CaseInsensitive)
               ? name
               : maker + QLatin1Char(' ') + name;
}

X11ContentPicker::X11ContentPicker(QObject* parent)
    : QObject(parent) {}

X11ContentPicker::~X11ContentPicker() = default;

void X11ContentPicker::addObserver(PickerObserver* observer) {
    // Null and repeated observers are ignored, so an observer hears each answer once.
    if (observer &&
        std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end()) {
        m_observers.push_back(observer);
    }
}

void X11ContentPicker::removeObserver(PickerObserver* observer) {
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer),
                      m_observers.end());
}

void X11ContentPicker::setDefaultConfiguration(const PickerConfiguration& configuration) {
    m_configuration = configuration;
}

void X11ContentPicker::setActive(bool active) {
    m_active = active;
    // Deactivating cancels a running session, and the observers are told so.
    if (!active && m_presentation) {
        end(Outcome::cancelled);
    }
}

void X11ContentPicker::failLater(const QString& description) {
    answerLater(
        Outcome::failed, std::nullopt,
        x11Error(QCoreApplication::translate("X11ContentPicker", "The picker could not start: %1")
                     .arg(description)),
        0);
}

void X11ContentPicker::present(PickerMode style) {
    if (m_presentation || m_area) {
        return; // the presentation under way gives the answer
    }
    if (!m_active) {
        failLater(QCoreApplication::translate("X11ContentPicker", "it is not active."));
        return;
    }
    const auto& allowed = m_configuration.allowedModes;
    if (!allowed.empty() && std::find(allowed.begin(), allowed.end(), style) == allowed.end()) {
        failLater(QCoreApplication::translate("X11ContentPicker",
                                              "this kind of content is not offered."));
        return;
    }
    if (!m_x11 || m_x11->hasError()) {
        m_x11.reset();
        try {
            m_x11 = X11Connection::open();
        } catch (const Error&) {
        }
    }
    if (auto reason = x11CaptureUnavailable(m_x11.get())) {
        answerLater(Outcome::failed, std::nullopt, x11Error(*reason), 0);
        return;
    }
    if (style == PickerMode::singleArea) {
        presentArea();
        return;
    }

    auto p = std::make_unique<Presentation>();
    p->mode = style;
    p->displays = listDisplays(*m_x11);
    p->mapping = ScreenMapping::current(p->displays);
    p->compositor = compositingManagerRunning(*m_x11);
    // Qt reads each monitor's own name from its EDID.
    for (std::size_t i = 0; i < p->displays.size(); ++i) {
        QString manufacturer;
        QString model;
        for (QScreen* screen : QGuiApplication::screens()) {
            if (screen->name() == p->displays[i].name) {
                manufacturer = screen->manufacturer();
                model = screen->model();
            }
        }
        p->displayLabels.push_back(displayLabel(manufacturer, model, int(i) + 1));
    }
    // Taken before our overlays exist, so only what the user sees is offered.
    for (X11Window& w : stackedWindows(*m_x11)) {
        if (!isOurs(w)) {
            p->windows.push_back(std::move(w));
        }
    }
    const QPointF pointer = QCursor::pos();
    for (QScreen* screen : QGuiApplication::screens()) {
        auto overlay = std::make_unique<PickerOverlay>(screen, p->compositor);
        connect(overlay.get(), &PickerOverlay::pointerMoved, this, &X11ContentPicker::pointerMoved);
        connect(overlay.get(), &PickerOverlay::buttonReleased, this,
                &X11ContentPicker::buttonReleased);
        connect(overlay.get(), &PickerOverlay::escapePressed, this,
                [this] { end(Outcome::cancelled); });
        // Enter picks what is under the pointer, as a click there would.
        connect(overlay.get(), &PickerOverlay::enterPressed, this, [this] {
            if (m_presentation && m_presentation->grabbed) {
                pick(QCursor::pos());
            }
        });
        if (!p->grabber || screen->geometry().contains(pointer.toPoint())) {
            p->grabber = overlay.get();
        }
        p->overlays.push_back(std::move(overlay));
    }
    if (!p->grabber) {
        failLater(QCoreApplication::translate("X11ContentPicker", "there is no screen."));
        return;
    }
    connect(p->grabber, &PickerOverlay::exposed, this, &X11ContentPicker::beginGrab);
    p->number = ++m_presentations;
    QTimer::singleShot(showTimeoutMs, this, [this, number = p->number] {
        if (m_presentation && m_presentation->number == number && !m_presentation->grabbed) {
            end(Outcome::failed, std::nullopt,
                x11Error(QCoreApplication::translate(
                    "X11ContentPicker", "The picker could not start: its overlay was not shown.")));
        }
    });
    m_presentation = std::move(p);
    for (auto& overlay : m_presentation->overlays) {
        overlay->show();
    }
    pointerMoved(pointer);
}

void X11ContentPicker::beginGrab() {
    Presentation* p = m_presentation.get();
    if (!p || p->grabbed) {
        return;
    }
    p->grabber->requestActivate();
    const bool keyboard = p->grabber->setKeyboardGrabEnabled(true);
    const bool mouse = keyboard && p->grabber->setMouseGrabEnabled(true);
    if (!keyboard || !mouse) {
        end(Outcome::failed, std::nullopt,
            x11Error(keyboard
                         ? QCoreApplication::translate(
                               "X11ContentPicker",
                               "The picker could not start: another program holds the pointer.")
                         : QCoreApplication::translate(
                               "X11ContentPicker",
                               "The picker could not start: another program holds the keyboard.")));
        return;
    }
    p->grabbed = true;
    emit presented();
}

bool X11ContentPicker::isOurs(const X11Window& window) const {
    if (window.pid != 0 && window.pid == static_cast<uint32_t>(::getpid())) {
        return true;
    }
    for (QWindow* w : QGuiApplication::allWindows()) {
        // The handle is tested first because winId() would create a native window for a QWindow
        // that has none.
        if (w->handle() && (w->winId() == window.client || w->winId() == window.topLevel)) {
            return true;
        }
    }
    // An excluded ID matches either name of the window, whatever its case. Empty IDs are skipped,
    // as they would match windows with an empty name.
    for (const QString& id : m_configuration.excludedApplicationIDs) {
        if (!id.isEmpty() &&
            (QString::fromUtf8(window.instanceName).compare(id, Qt::CaseInsensitive) == 0 ||
             QString::fromUtf8(window.className).compare(id, Qt::CaseInsensitive) == 0)) {
            return true;
        }
    }
    return false;
}

void X11ContentPicker::pointerMoved(QPointF globalPosition) {
    Presentation* p = m_presentation.get();
    if (!p) {
        return;
    }
    const QPoint device = p->mapping.toDevice(globalPosition);
    std::optional<ContentFilter> highlight;
    std::optional<X11Window> window;
    QString label;
    if (p->mode == PickerMode::singleDisplay) {
        for (std::size_t i = 0; i < p->displays.size(); ++i) {
            const X11Display& d = p->displays[i];
            if (d.geometry.contains(device)) {
                highlight = displayContentFilter(d, p->mapping);
                label = p->displayLabels[i];
                break;
            }
        }
    } else {
        for (const X11Window& w : p->windows) {
            if (w.frame.contains(device)) {
                window = w;
                highlight = windowContentFilter(w, p->mapping);
                label = w.title.isEmpty()
                            ? QCoreApplication::translate("X11ContentPicker", "Untitled window")
                            : w.title;
                break;
            }
        }
    }
    const bool changed =
        highlight.has_value() != p->highlight.has_value() ||
        (highlight && highlight->contentRect != p->highlight->contentRect) ||
        (window && p->highlightedWindow && window->client != p->highlightedWindow->client);
    p->highlight = highlight;
    p->highlightedWindow = window;
    p->label = label;
    const bool display = p->mode == PickerMode::singleDisplay;
    for (auto& overlay : p->overlays) {
        overlay->setHighlight(highlight ? std::optional<QRectF>(highlight->contentRect)
                                        : std::nullopt,
                              label, !display);
    }
    if (changed) {
        emit highlightChanged();
    }
}

void X11ContentPicker::buttonReleased(Qt::MouseButton button, QPointF globalPosition) {
    Presentation* p = m_presentation.get();
    if (!p || !p->grabbed) {
        return;
    }
    if (button == Qt::RightButton) {
        end(Outcome::cancelled);
        return;
    }
    if (button != Qt::LeftButton) {
        return;
    }
    pick(globalPosition);
}

void X11ContentPicker::pick(QPointF globalPosition) {
    Presentation* p = m_presentation.get();
    if (!p) {
        return;
    }
    pointerMoved(globalPosition);
    if (!p->highlight) {
        return; // nothing under the pointer: keep picking
    }
    ContentFilter filter = *p->highlight;
    if (p->highlightedWindow) {
        // The window may have moved or been renamed since the picker opened.
        X11Window w = *p->highlightedWindow;
        auto frame = windowFrame(*m_x11, w.client);
        if (!frame) {
            return;
        }
        w.frame = *frame;
        w.title = windowTitle(*m_x11, w.client);
        filter = windowContentFilter(w, p->mapping);
    }
    end(Outcome::picked, filter);
}

std::optional<ContentFilter> X11ContentPicker::highlighted() const {
    return m_presentation ? m_presentation->highlight : std::nullopt;
}

QString X11ContentPicker::highlightLabel() const {
    return m_presentation ? m_presentation->label : QString();
}

void X11ContentPicker::presentArea() {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    const QImage still = screen ? screen->grabWindow(0).toImage() : QImage();
    if (still.isNull()) {
        failLater(QCoreApplication::translate("X11ContentPicker",
                                              "the screen could not be read for the selection."));
        return;
    }
    const std::vector<X11Display> displays = listDisplays(*m_x11);
    const ScreenMapping mapping = ScreenMapping::current(displays);
    const X11Display* display = nullptr;
    for (const X11Display& d : displays) {
        if (d.name == screen->name() ||
            (!display && mapping.toLogical(d.geometry).contains(screen->geometry().center()))) {
            display = &d;
        }
    }
    if (!display) {
        failLater(QCoreApplication::translate(
            "X11ContentPicker", "the screen under the pointer is no display it knows."));
        return;
    }
    const CaptureDisplay captured = captureDisplay(*display, mapping);
    const double scale = mapping.scaleFor(display->geometry);
    const QRectF screenFrame = screen->geometry();
    const double ratio = double(still.width()) / std::max(1.0, screenFrame.width());
    const bool compositor = compositingManagerRunning(*m_x11);

    // Nothing else is offered: a click takes the whole screen.
    m_area = std::make_unique<AreaSelectionOverlay>(screen, still, std::vector<QRect>{});
    if (const std::optional<QRectF> offered = m_configuration.offeredArea;
        offered && offered->intersects(screenFrame)) {
        const QRectF local = offered->translated(-screenFrame.topLeft());
        m_area->offer(QRectF(local.topLeft() * ratio, local.size() * ratio).toRect());
        m_area->setHint(QCoreApplication::translate(
            "X11ContentPicker",
            "Drag to select an area · Enter records the last area · Esc to cancel"));
    } else {
        m_area->setHint(QCoreApplication::translate(
            "X11ContentPicker", "Drag to select the area to record · Esc to cancel"));
    }
    AreaSelectionOverlay* area = m_area.get();
    const auto close = [this, area] {
        area->hide();
        // We are inside one of its event handlers.
        if (m_area.get() == area) {
            m_area.release()->deleteLater();
        }
    };
    connect(area, &AreaSelectionOverlay::failed, this, [this, close](const QString& reason) {
        close();
        answerLater(Outcome::failed, std::nullopt, x11Error(reason), 0);
    });
    connect(area, &AreaSelectionOverlay::finished, this,
            [this, close, captured, scale, screenFrame, ratio,
             compositor](std::optional<QRect> selection) {
                close();
                if (!selection) {
                    answerLater(Outcome::cancelled, std::nullopt, std::nullopt, 0);
                    return;
                }
                // The encoder takes even sides; the movie is the area's pixels
                // one for one, never scaled by one.
                QRect pixels = *selection;
                pixels.setWidth(pixels.width() & ~1);
                pixels.setHeight(pixels.height() & ~1);
                if (pixels.isEmpty()) {
                    answerLater(Outcome::failed, std::nullopt,
                                x11Error(QCoreApplication::translate(
                                    "X11ContentPicker", "The area is too small to record.")),
                                0);
                    return;
                }
                const QRectF rect(screenFrame.topLeft() + QPointF(pixels.topLeft()) / ratio,
                                  QSizeF(pixels.size()) / ratio);
                answerLater(Outcome::picked, ContentFilter::forArea(captured, rect, scale),
                            std::nullopt, compositor ? compositorSettleMs : 0);
            });
    area->begin();
}

void X11ContentPicker::end(Outcome outcome, const std::optional<ContentFilter>& filter,
                           const std::optional<Error>& error) {
    // Moved out first, so a nested or second call finds no presentation and returns: a session
    // gives one answer.
    std::unique_ptr<Presentation> p = std::move(m_presentation);
    if (!p) {
        return;
    }
    const bool compositor = p->compositor;
    if (p->grabbed) {
        p->grabber->setMouseGrabEnabled(false);
        p->grabber->setKeyboardGrabEnabled(false);
    }
    for (auto& overlay : p->overlays) {
        overlay->hide();
        // We may be inside one of its event handlers.
        overlay.release()->deleteLater();
    }
    // Only a pick on a composited screen waits the 100 ms. Cancelling and failing start no
    // recording, so they are posted with delay 0.
    answerLater(outcome, filter, error,
                outcome == Outcome::picked && compositor ? compositorSettleMs : 0);
}

void X11ContentPicker::answerLater(Outcome outcome, std::optional<ContentFilter> filter,
                                   std::optional<Error> error, int delayMs) {
    // With this as the context object, destroying the picker drops an answer still waiting.
    QTimer::singleShot(delayMs, this, [this, outcome, filter, error] {
        // The loop runs over a copy because an observer may add or remove observers while it is
        // being called. One added during the loop does not get this answer.
        const auto observers = m_observers;
        for (PickerObserver* observer : observers) {
            // An observer removed meanwhile is not told.
            if (std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end()) {
                continue;
            }
            switch (outcome) {
            case Outcome::picked:
                // The dereferences here and below rely on the callers: picked comes with a filter,
                // failed with an error.
                observer->pickerDidUpdate(*filter);
                break;
            case Outcome::cancelled:
                observer->pickerDidCancel();
                break;
            case Outcome::failed:
                observer->pickerStartDidFail(*error);
                break;
            }
        }
    });
}

} // namespace quillet::x11
