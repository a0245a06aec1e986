#include "PortalContentPicker.h"

#include "AreaSelection.h"
#include "base/Awaitables.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace quillet::wayland {

namespace {
// The first picture of a still screen can take a while to come: mutter sends
// one at the start, but a busy machine is slow.
constexpr auto firstPictureWait = std::chrono::seconds(5);

Error pickerError(const QString& description) {
    return Error(QStringLiteral("CaptureStream"), 1, description);
}

// The monitor a stream shows, by its place on the desk (the portal and Qt
// give places in the same units); the primary one when the portal does not
// say.
QScreen* sharedScreen(const PortalStream& stream) {
    if (stream.position) {
        const QList<QScreen*> screens = QGuiApplication::screens();
        for (QScreen* screen : screens) {
            if (screen->geometry().topLeft() == *stream.position) {
                return screen;
            }
        }
        for (QScreen* screen : screens) {
            if (screen->geometry().contains(*stream.position)) {
                return screen;
            }
        }
    }
    return QGuiApplication::primaryScreen();
}
} // namespace

struct PortalContentPicker::Chosen {
    SourceID id;
    ContentFilter filter;
    std::shared_ptr<ScreenCastSession> session;
    std::shared_ptr<PipeWireCapture> capture;
    // An area: the part of the monitor's pictures recorded.
    QRect crop;
};

PortalContentPicker::PortalContentPicker(QDBusConnection bus)
    : m_portal(std::move(bus)) {}

// Defined here because unique_ptr needs the whole of Chosen to destroy it, and the header only
// declares it.
PortalContentPicker::~PortalContentPicker() = default;

// Adding an observer twice has no effect. The pointers are not owned, so an observer must be
// removed before it is destroyed.
void PortalContentPicker::addObserver(PickerObserver* observer) {
    if (std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end()) {
        m_observers.push_back(observer);
    }
}

void PortalContentPicker::removeObserver(PickerObserver* observer) {
    std::erase(m_observers, observer);
}

void PortalContentPicker::setDefaultConfiguration(const PickerConfiguration& configuration) {
    m_configuration = configuration;
}

void PortalContentPicker::setActive(bool active) {
    m_active = active;
    // A choice no capture took (the set-up failed) ends its sharing, or the
    // desktop would go on showing that the screen is shared.
    if (!active) {
        m_chosen.reset();
    }
}

// The outcome reaches the observers, not the caller.
void PortalContentPicker::present(PickerMode style) {
    presentation(style).start(this);
}

Task<void> PortalContentPicker::presentation(PickerMode style) {
    // The chooser offers one kind: what the picker was configured for, else
    // what it is presented with.
    PickerMode mode = style;
    if (!m_configuration.allowedModes.empty() &&
        std::find(m_configuration.allowedModes.begin(), m_configuration.allowedModes.end(),
                  style) == m_configuration.allowedModes.end()) {
        mode = m_configuration.allowedModes.front();
    }
    const bool window = mode == PickerMode::singleWindow;
    const bool area = mode == PickerMode::singleArea;
    m_chosen.reset();
    std::shared_ptr<ScreenCastSession> session;
    std::shared_ptr<PipeWireCapture> capture;
    std::optional<QSize> pixels;
    try {
        session = co_await m_portal.choose(window ? SourceType::window : SourceType::monitor,
                                           m_configuration.showsCursor.value_or(true));
        if (!session) {
            tellCancelled();
            co_return;
        }
        const PortalStream stream = session->streams().front();
        const int fd = session->duplicatePipeWireFd();
        if (fd < 0) {
            throw pickerError(QCoreApplication::translate(
                "PortalContentPicker", "The desktop's screen sharing gave no PipeWire remote."));
        }
        capture = co_await inBackground(
            [fd, node = stream.node, fps = m_configuration.framesPerSecond.value_or(60)] {
                return std::make_shared<PipeWireCapture>(fd, node, fps);
            });
        pixels =
            co_await inBackground([capture] { return capture->waitForPicture(firstPictureWait); });
        if (auto ended = capture->ended()) {
            throw *ended;
        }
        if (session->isClosed()) {
            throw pickerError(QCoreApplication::translate("PortalContentPicker",
                                                          "The desktop ended the screen sharing."));
        }
    } catch (const Error& error) {
        tellFailed(error);
        co_return;
    }

    const PortalStream stream = session->streams().front();
    QScreen* screen = window ? QGuiApplication::primaryScreen() : sharedScreen(stream);
    const double dpr = screen ? screen->devicePixelRatio() : 1.0;
    // Points from the portal (logical pixels); pixels from the first picture.
    QSizeF points = stream.size ? QSizeF(*stream.size) : QSizeF();
    if (!pixels) {
        pixels = stream.size ? QSize(std::lround(stream.size->width() * dpr),
                                     std::lround(stream.size->height() * dpr))
                             : QSize();
    }
    if (pixels->isEmpty()) {
        tellFailed(pickerError(QCoreApplication::translate(
            "PortalContentPicker", "The shared screen or window shows nothing.")));
        co_return;
    }
    if (window || points.isEmpty()) {
        points = QSizeF(*pixels) / dpr;
    }
    const double scale = pixels->width() / points.width();

    auto chosen = std::make_unique<Chosen>();
    chosen->id = SourceID{m_nextID++};
    chosen->session = session;
    chosen->capture = capture;
    if (window) {
        // Wayland tells no application where another one's window is: it is
        // taken to be at the top left of the screen.
        const QPointF origin = screen ? QPointF(screen->geometry().topLeft()) : QPointF();
        chosen->filter = ContentFilter::forWindow(
            CaptureWindow{chosen->id, QString(), QRectF(origin, points)}, scale);
    } else {
        const QPointF origin = stream.position ? QPointF(*stream.position) : QPointF();
        const CaptureDisplay display{chosen->id, screen ? screen->name() : QString(),
                                     QRectF(origin, points)};
        chosen->filter = ContentFilter::forDisplay(display, scale);
        if (area) {
            // The last area recorded, from global points to the stream's pixels.
            std::optional<QRect> offered;
            if (const std::optional<QRectF> last = m_configuration.offeredArea) {
                const QRectF local = last->translated(-origin);
                const QRect inPixels = QRectF(local.topLeft() * scale, local.size() * scale)
                                           .toRect()
                                           .intersected(QRect(QPoint(0, 0), *pixels));
                if (!inPixels.isEmpty()) {
                    offered = inPixels;
                }
            }
            const std::optional<QRect> crop =
                co_await chooseArea(*capture, *pixels, offered, screen);
            if (!crop) {
                tellCancelled();
                co_return;
            }
            if (crop->isEmpty()) {
                tellFailed(pickerError(QCoreApplication::translate(
                    "PortalContentPicker", "The area is too small to record.")));
                co_return;
            }
            chosen->crop = *crop;
            chosen->filter = ContentFilter::forArea(
                display,
                QRectF(origin + QPointF(crop->topLeft()) / scale, QSizeF(crop->size()) / scale),
                scale);
        }
    }
    const ContentFilter filter = chosen->filter;
    m_chosen = std::move(chosen);
    tellPicked(filter);
}

Task<std::optional<QRect>> PortalContentPicker::chooseArea(PipeWireCapture& capture, QSize pixels,
                                                           std::optional<QRect> offered,
                                                           QScreen* screen) {
    // A still of the monitor from its own stream, left new for the first
    // frame of the recording.
    PixelBuffer buffer(pixels.width(), pixels.height());
    if (!capture.peekPicture(buffer)) {
        co_return QRect();
    }
    const QImage still = QImage(buffer.data(), buffer.width(), buffer.height(), buffer.stride(),
                                QImage::Format_ARGB32)
                             .copy();
    auto* selection = new AreaSelection(still);
    selection->begin(screen);
    if (offered) {
        selection->offer(*offered);
    }
    const std::optional<QRect> chosen = co_await nextSignal(selection, &AreaSelection::finished);
    const uint64_t shown = capture.counts().pictures;
    selection->hide();
    selection->deleteLater();
    // The newest picture still shows the selection: the recording starts from
    // the one the compositor sends once it has gone.
    for (int i = 0; i < 20 && chosen && capture.counts().pictures == shown; ++i) {
        co_await delay(std::chrono::milliseconds(25));
    }
    if (!chosen) {
        co_return std::nullopt;
    }
    // Even sides: the movie is the area's pixels one for one.
    QRect crop = chosen->intersected(QRect(QPoint(0, 0), pixels));
    crop.setWidth(crop.width() & ~1);
    crop.setHeight(crop.height() & ~1);
    co_return crop;
}

PipeWireTarget PortalContentPicker::takeChosen(const ContentFilter& filter) {
    SourceID id;
    if (filter.kind == ContentFilter::Kind::window && !filter.includedWindows.empty()) {
        id = filter.includedWindows.front().id;
    } else if (filter.kind == ContentFilter::Kind::display && !filter.includedDisplays.empty()) {
        id = filter.includedDisplays.front().id;
    }
    if (!m_chosen || id.isNull() || m_chosen->id != id || !m_chosen->capture) {
        throw pickerError(QCoreApplication::translate(
            "PortalContentPicker", "Choose the screen or window again: its sharing has ended."));
    }
    if (m_chosen->session->isClosed()) {
        m_chosen.reset();
        throw pickerError(QCoreApplication::translate("PortalContentPicker",
                                                      "The desktop ended the screen sharing."));
    }
    PipeWireTarget target;
    target.capture = std::move(m_chosen->capture);
    target.rect = m_chosen->filter.contentRect;
    target.scale = m_chosen->filter.pointPixelScale;
    target.window = filter.kind == ContentFilter::Kind::window;
    target.crop = m_chosen->crop;
    target.cursorMetadata = m_chosen->session->cursorMode() == CursorMode::metadata;
    // The cursor's pixels are the whole stream's, also of an area.
    const double scale = target.scale > 0 ? target.scale : 1.0;
    *m_recordedCursor =
        RecordedCursor{target.cursorMetadata ? target.capture : nullptr,
                       target.rect.topLeft() - QPointF(target.crop.topLeft()) / scale, scale};
    // The desktop may end the sharing before the node goes away.
    auto session = std::move(m_chosen->session);
    std::weak_ptr<PipeWireCapture> capture = target.capture;
    connect(session.get(), &ScreenCastSession::closed, session.get(), [capture] {
        if (auto c = capture.lock()) {
            c->endWith(QCoreApplication::translate("PortalContentPicker",
                                                   "The desktop ended the screen sharing."));
        }
    });
    // The session is closed on the main thread once the stream lets go.
    m_chosen.reset();
    target.released = [session = std::move(session)]() mutable {
        auto held = std::make_shared<std::shared_ptr<ScreenCastSession>>(std::move(session));
        postToMain([held] { held->reset(); });
    };
    return target;
}

// Matches by id alone, whatever the kind, and finds nothing once takeChosen() has taken the
// choice.
std::optional<ContentFilter> PortalContentPicker::chosenFilter(SourceID id) const {
    if (m_chosen && m_chosen->id == id) {
        return m_chosen->filter;
    }
    return std::nullopt;
}

void PortalContentPicker::tellCancelled() {
    // Goes through a copy, as an observer may add or remove observers from its callback. One
    // removed during the round is still told in that round.
    for (PickerObserver* observer : std::vector(m_observers)) {
        observer->pickerDidCancel();
    }
}

void PortalContentPicker::tellPicked(const ContentFilter& filter) {
    for (PickerObserver* observer : std::vector(m_observers)) {
        observer->pickerDidUpdate(filter);
    }
}

void PortalContentPicker::tellFailed(const Error& error) {
    for (PickerObserver* observer : std::vector(m_observers)) {
        observer->pickerStartDidFail(error);
    }
}

} // namespace quillet::wayland
