#include "FinishWindow.h"

#include "FinishWindowSetting.h"
#include "QuilletQml.h"
#include "base/Awaitables.h"
#include "base/Error.h"
#include "input/InputDocument.h"
#include "input/InputOverlayPlan.h"
#include "input/InputRecorder.h"
#include "recorder/SaveLocationPrompt.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QScreen>
#include <QSettings>
#include <algorithm>
#include <cmath>

namespace quillet {

namespace {

// The format and the input's switches, remembered between recordings.
const QString formatKey = QStringLiteral("finishFormat");
const QString showClicksKey = QStringLiteral("finishShowClicks");
const QString showKeysKey = QStringLiteral("finishShowKeys");
const QString zoomToClicksKey = QStringLiteral("finishZoomToClicks");

QImage imageOf(const std::shared_ptr<const PixelBuffer>& pixels) {
    if (!pixels) {
        return {};
    }
    // The picture's own copy: the buffer is the decoder's.
    return QImage(pixels->data(), pixels->width(), pixels->height(), pixels->stride(),
                  QImage::Format_RGB32)
        .copy();
}

// image://finish/picture/<serial> and image://finish/thumbnail/<i>/<serial>,
// from what the window holds; on the main thread (the images are not
// loaded asynchronously).
class FinishImages final : public QQuickImageProvider {
public:
    explicit FinishImages(QPointer<FinishWindow> window)
        : QQuickImageProvider(QQuickImageProvider::Image)
        , m_window(std::move(window)) {}

    QImage requestImage(const QString& id, QSize* size, const QSize&) override {
        QImage image;
        if (m_window) {
            const QStringList parts = id.split(QLatin1Char('/'));
            if (parts.value(0) == QLatin1String("picture")) {
                image = m_window->picture();
            } else if (parts.value(0) == QLatin1String("thumbnail")) {
                image = m_window->thumbnail(parts.value(1).toInt());
            }
        }
        if (image.isNull()) {
            image = QImage(1, 1, QImage::Format_RGB32);
            image.fill(Qt::black);
        }
        if (size) {
            *size = image.size();
        }
        return image;
    }

private:
    QPointer<FinishWindow> m_window;
};

QString formatFilter(FinishFormat format) {
    switch (format) {
    case FinishFormat::mp4:
        return QCoreApplication::translate("FinishWindow", "MPEG-4 movie (*.mp4)");
    case FinishFormat::webm:
        return QCoreApplication::translate("FinishWindow", "WebM movie (*.webm)");
    case FinishFormat::gif:
        return QCoreApplication::translate("FinishWindow", "GIF animation (*.gif)");
    }
    return {};
}

} // namespace

struct FinishWindow::InputRead {
    bool clicks = false;
    bool zoom = false;
    InputOverlays overlays;
    // Why it could not be read.
    QString problem;
};

FinishWindow::FinishWindow(FinishRequest request)
    : m_request(std::move(request))
    , m_fps(std::clamp(m_request.fps, 1, 240)) {
    std::unique_ptr<FinishedMovie> movie = m_request.finishing->openMovie(m_request.movie);
    m_duration = std::max(0.0, movie->duration().seconds());
    m_movieSize = movie->size();
    m_estimating = std::move(movie);
    m_preview = m_request.finishing->openPreview(m_request.movie);
    m_sound = m_request.finishing->openSound(m_request.movie);
    m_frameCount = std::max(1, int(std::ceil(m_duration * m_fps - 1e-6)));
    m_endFrame = m_frameCount;

    const int stored = QSettings().value(formatKey, 0).toInt();
    m_choice.format = FinishFormat(std::clamp(stored, 0, 2));
    m_showClicks = QSettings().value(showClicksKey, false).toBool();
    m_showKeys = QSettings().value(showKeysKey, false).toBool();
    m_zoomToClicks = QSettings().value(zoomToClicksKey, false).toBool();

    setTitle(QCoreApplication::translate("FinishWindow", "Finish recording"));
    setResizeMode(QQuickView::SizeRootObjectToView);
    setMinimumSize(QSize(640, 520));
    configureQuilletQml(*engine());
    engine()->addImageProvider(QStringLiteral("finish"), new FinishImages(this));
    setInitialProperties({{QStringLiteral("finish"), QVariant::fromValue<QObject*>(this)}});
    setSource(QUrl(QStringLiteral("qrc:/quillet/ui/qml/FinishWindowView.qml")));
    if (status() == QQuickView::Error) {
        for (const auto& error : errors()) {
            qWarning("%s", qPrintable(error.toString()));
        }
    }

    m_ticker.setInterval(std::max(10, 1000 / m_fps));
    connect(&m_ticker, &QTimer::timeout, this, &FinishWindow::tick);

    // The strip of thumbnails, then the first picture.
    const QPointer<FinishWindow> self = this;
    std::vector<double> times;
    for (int i = 0; i < thumbnails; ++i) {
        times.push_back(m_duration * (i + 0.5) / thumbnails);
    }
    m_pictures.setFailureHandler([](std::exception_ptr) {});
    m_estimates.setFailureHandler([](std::exception_ptr) {});
    m_pictures.post([preview = m_preview, shared = m_shared, times, self] {
        std::vector<QImage> made;
        for (double t : times) {
            made.push_back(
                imageOf(preview->frameAt(MediaTime::fromSeconds(t, 90000), QSize(160, 90))));
        }
        {
            const std::lock_guard lock(shared->mutex);
            shared->thumbnails = std::move(made);
        }
        postToMain([self] {
            if (self) {
                ++self->m_thumbnailSerial;
                emit self->thumbnailsChanged();
            }
        });
    });
    // The thumbnails stay the recording's own; the picture shows the input.
    if (hasInput()) {
        readInput();
    }
    showFrame(0);
    updateEstimate();
}

FinishWindow::~FinishWindow() {
    if (m_sound) {
        m_sound->stop();
    }
}

FinishPrompt FinishWindow::prompt() {
    FinishPrompt prompt;
    prompt.wanted = [] { return FinishWindowSetting::stored(); };
    prompt.ask = [](FinishRequest request) -> Task<std::optional<FinishAnswer>> {
        struct DeleteLater {
            void operator()(QObject* object) const { object->deleteLater(); }
        };
        std::unique_ptr<FinishWindow, DeleteLater> window(new FinishWindow(std::move(request)));
        co_return co_await window->run();
    };
    return prompt;
}

Task<std::optional<FinishAnswer>> FinishWindow::run() {
    // On the monitor that was recorded, in the middle of it.
    QScreen* screen = QGuiApplication::screenAt(m_request.recorded.center());
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    const QSize size(std::min(900, room.width() - 40), std::min(720, room.height() - 40));
    setScreen(screen);
    setGeometry(QRect(room.center() - QPoint(size.width() / 2, size.height() / 2), size));
    show();
    raise();
    requestActivate();
    if (!m_done) {
        co_await nextSignal(this, &FinishWindow::done);
    }
    co_return m_answer;
}

double FinishWindow::position() const {
    return double(m_frame) / m_fps;
}

double FinishWindow::trimEnd() const {
    return m_endFrame >= m_frameCount ? m_duration : double(m_endFrame) / m_fps;
}

int FinishWindow::frameAt(double seconds) const {
    // A hair's tolerance, so a time on a frame's edge is that frame.
    return std::clamp(int(std::floor(seconds * m_fps + 1e-6)), 0, m_frameCount - 1);
}

QImage FinishWindow::picture() const {
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->picture;
}

QImage FinishWindow::thumbnail(int index) const {
    const std::lock_guard lock(m_shared->mutex);
    return index >= 0 && size_t(index) < m_shared->thumbnails.size()
               ? m_shared->thumbnails[size_t(index)]
               : QImage();
}

void FinishWindow::showFrame(int frame) {
    if (frame != m_frame) {
        m_frame = frame;
        emit positionChanged();
    }
    // One picture decodes at a time; the latest one asked for comes next.
    if (m_pictureBusy) {
        m_pendingFrame = frame;
        return;
    }
    m_pictureBusy = true;
    const QPointer<FinishWindow> self = this;
    const MediaTime at(frame, m_fps);
    // As sharp as the window can show it.
    const QSize fit = size() * devicePixelRatio();
    m_pictures.post([preview = m_preview, shared = m_shared, at, fit, self] {
        QImage image;
        try {
            image = imageOf(preview->frameAt(at, fit));
        } catch (const std::exception&) {
            // The picture stays as it was; the save says what is wrong.
        }
        if (!image.isNull()) {
            const std::lock_guard lock(shared->mutex);
            shared->picture = std::move(image);
        }
        postToMain([self] {
            if (!self) {
                return;
            }
            self->m_pictureBusy = false;
            ++self->m_pictureSerial;
            emit self->pictureChanged();
            if (const std::optional<int> next = std::exchange(self->m_pendingFrame, std::nullopt)) {
                self->showFrame(*next);
            }
        });
    });
}

void FinishWindow::setPlaying(bool playing) {
    if (playing == m_playing) {
        return;
    }
    m_playing = playing;
    if (playing) {
        m_playedFrom = m_frame;
        m_clock.start();
        m_ticker.start();
        if (m_sound) {
            m_sound->play(MediaTime(m_frame, m_fps));
        }
    } else {
        m_ticker.stop();
        if (m_sound) {
            m_sound->stop();
        }
    }
    emit playingChanged();
}

void FinishWindow::togglePlaying() {
    if (!m_playing && (m_frame < m_firstFrame || m_frame >= m_endFrame - 1)) {
        // Played again from the start of what is kept.
        showFrame(m_firstFrame);
    }
    setPlaying(!m_playing);
}

void FinishWindow::tick() {
    const int frame =
        m_playedFrom + int(std::floor(double(m_clock.elapsed()) / 1000.0 * m_fps + 1e-6));
    if (frame >= m_endFrame - 1) {
        showFrame(m_endFrame - 1);
        setPlaying(false);
        return;
    }
    showFrame(frame);
}

void FinishWindow::seek(double seconds) {
    const bool wasPlaying = m_playing;
    setPlaying(false);
    showFrame(frameAt(seconds));
    if (wasPlaying) {
        setPlaying(true);
    }
}

void FinishWindow::step(int frames) {
    seek(double(std::clamp(m_frame + frames, 0, m_frameCount - 1)) / m_fps);
}

void FinishWindow::setTrimStart(double seconds) {
    const int frame = std::min(frameAt(seconds), m_endFrame - 1);
    if (frame != m_firstFrame) {
        m_firstFrame = frame;
        emit trimChanged();
        updateEstimate();
    }
}

void FinishWindow::setTrimEnd(double seconds) {
    // The end is the edge after the last kept frame.
    const int frame = seconds >= m_duration - 1e-6 ? m_frameCount
                                                   : std::clamp(int(std::lround(seconds * m_fps)),
                                                                m_firstFrame + 1, m_frameCount);
    if (frame != m_endFrame) {
        m_endFrame = frame;
        emit trimChanged();
        updateEstimate();
    }
}

void FinishWindow::trimStartHere() {
    setTrimStart(position());
}

void FinishWindow::trimEndHere() {
    setTrimEnd(double(m_frame + 1) / m_fps);
}

void FinishWindow::setFileFormat(int format) {
    if (format < 0 || format > 2 || format == int(m_choice.format)) {
        return;
    }
    m_choice.format = FinishFormat(format);
    QSettings().setValue(formatKey, format);
    emit choiceChanged();
    updateEstimate();
}

void FinishWindow::setGifFramesPerSecond(int fps) {
    const auto& offered = FinishChoice::gifFrameRates;
    if (std::find(offered.begin(), offered.end(), fps) == offered.end() ||
        fps == m_choice.gifFramesPerSecond) {
        return;
    }
    m_choice.gifFramesPerSecond = fps;
    emit choiceChanged();
    updateEstimate();
}

void FinishWindow::setGifWidth(int width) {
    const auto& offered = FinishChoice::gifWidths;
    if ((width != 0 && std::find(offered.begin(), offered.end(), width) == offered.end()) ||
        width == m_choice.gifWidth) {
        return;
    }
    m_choice.gifWidth = width;
    emit choiceChanged();
    updateEstimate();
}

void FinishWindow::setShowClicks(bool on) {
    setSwitch(m_showClicks, showClicksKey, on);
}

void FinishWindow::setShowKeys(bool on) {
    setSwitch(m_showKeys, showKeysKey, on);
}

void FinishWindow::setZoomToClicks(bool on) {
    setSwitch(m_zoomToClicks, zoomToClicksKey, on);
}

void FinishWindow::setSwitch(bool& field, const QString& key, bool on) {
    if (field == on) {
        return;
    }
    field = on;
    QSettings().setValue(key, on);
    emit choiceChanged();
    applyOverlays();
    updateEstimate();
}

void FinishWindow::readInput() {
    // On the pictures' queue: the file may be large, and the preview that
    // draws the plan is only used there.
    const QPointer<FinishWindow> self = this;
    m_pictures.post([path = m_request.input, size = m_movieSize, self] {
        InputRead read;
        try {
            const InputTimeline timeline = InputDocument::read(path);
            read.clicks = timeline.clicksAndKeys;
            read.zoom = timeline.clicksAndKeys || !timeline.pointer.empty();
            read.overlays = InputOverlayPlan::plan(timeline, size);
        } catch (const quillet::Error& error) {
            read.problem = error.description();
        }
        postToMain([self, read = std::move(read)] {
            if (self) {
                self->inputRead(read);
            }
        });
    });
}

void FinishWindow::inputRead(const InputRead& read) {
    m_clicksAvailable = read.clicks;
    m_zoomAvailable = read.zoom;
    m_overlays = read.overlays;
    m_inputNote = !read.problem.isEmpty() ? read.problem
                  : !read.clicks          ? InputRecorder::unavailableText()
                                          : QString();
    emit inputChanged();
    m_estimates.post(
        [movie = m_estimating, overlays = m_overlays] { movie->setInputOverlays(overlays); });
    applyOverlays();
    updateEstimate();
}

void FinishWindow::applyOverlays() {
    if (!m_clicksAvailable && !m_zoomAvailable) {
        return;
    }
    m_pictures.post([preview = m_preview, overlays = m_overlays, choice = currentChoice()] {
        preview->setInputOverlays(overlays, choice);
    });
    showFrame(m_frame);
}

FinishChoice FinishWindow::currentChoice() const {
    FinishChoice choice = m_choice;
    choice.showClicks = m_showClicks && m_clicksAvailable;
    choice.showKeys = m_showKeys && m_clicksAvailable;
    choice.zoomToClicks = m_zoomToClicks && m_zoomAvailable;
    if (m_firstFrame > 0 || m_endFrame < m_frameCount) {
        const MediaTime start(m_firstFrame, m_fps);
        const MediaTime end = m_endFrame >= m_frameCount ? MediaTime::fromSeconds(m_duration, 90000)
                                                         : MediaTime(m_endFrame, m_fps);
        choice.trim = MediaTimeRange{start, end - start};
    }
    return choice;
}

void FinishWindow::updateEstimate() {
    const FinishChoice choice = currentChoice();
    uint64_t wanted = 0;
    {
        const std::lock_guard lock(m_shared->mutex);
        wanted = ++m_shared->wantedEstimate;
    }
    const QPointer<FinishWindow> self = this;
    m_estimates.post([movie = m_estimating, shared = m_shared, choice, wanted, self] {
        {
            // A later choice made this one moot.
            const std::lock_guard lock(shared->mutex);
            if (shared->wantedEstimate != wanted) {
                return;
            }
        }
        std::optional<int64_t> bytes;
        try {
            bytes = movie->estimateBytes(choice);
        } catch (const std::exception&) {
        }
        postToMain([self, bytes, wanted, shared] {
            {
                const std::lock_guard lock(shared->mutex);
                if (!self || shared->wantedEstimate != wanted) {
                    return;
                }
            }
            self->m_estimate =
                bytes ? QCoreApplication::translate("FinishWindow", "About %1")
                            .arg(QLocale().formattedDataSize(*bytes, 1, QLocale::DataSizeSIFormat))
                      : QString();
            emit self->estimateChanged();
        });
    });
}

QString FinishWindow::timeText(double seconds) const {
    const int tenths = int(std::floor(std::max(0.0, seconds) * 10 + 1e-6));
    return QStringLiteral("%1:%2.%3")
        .arg(tenths / 600)
        .arg((tenths / 10) % 60, 2, 10, QLatin1Char('0'))
        .arg(tenths % 10);
}

void FinishWindow::save() {
    if (m_saving || m_done) {
        return;
    }
    setPlaying(false);
    askForFile().start(this);
}

Task<void> FinishWindow::askForFile() {
    m_saving = true;
    emit savingChanged();
    const QPointer<FinishWindow> self = this;
    const FinishChoice choice = currentChoice();
    SaveLocationRequest request;
    request.title = QCoreApplication::translate("RecordingFinisher", "Name your recording");
    request.message = QCoreApplication::translate("RecordingFinisher",
                                                  "Choose a name and location for your video.");
    request.proposedName = m_request.proposedName + choice.extension();
    request.folder = m_request.folder;
    request.nameFilter = formatFilter(choice.format);
    request.defaultSuffix = choice.extension().mid(1);
    std::optional<QString> target;
    try {
        target = co_await askWithFileDialog(request);
    } catch (const std::exception&) {
    }
    if (!self) {
        co_return;
    }
    m_saving = false;
    emit savingChanged();
    // Cancelled: the window stays, with its choices.
    if (!target || target->isEmpty()) {
        requestActivate();
        co_return;
    }
    finish(FinishAnswer{choice, *target, m_overlays});
}

void FinishWindow::keep() {
    if (!m_saving) {
        finish(std::nullopt);
    }
}

void FinishWindow::finish(std::optional<FinishAnswer> answer) {
    if (m_done) {
        return;
    }
    m_done = true;
    setPlaying(false);
    {
        // Estimates not begun are not made: the save wants the machine.
        const std::lock_guard lock(m_shared->mutex);
        ++m_shared->wantedEstimate;
    }
    m_answer = std::move(answer);
    hide();
    emit done();
}

bool FinishWindow::event(QEvent* event) {
    // Closed by the window manager: kept for later, as with Escape.
    if (event->type() == QEvent::Close) {
        keep();
        if (!m_done) {
            event->ignore();
            return true;
        }
    }
    return QQuickView::event(event);
}

} // namespace quillet
