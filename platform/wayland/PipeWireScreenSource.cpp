#include "PipeWireScreenSource.h"

#include "base/HostClock.h"
#include "capture/FrameStatus.h"
#include "capture/SampleBuffer.h"
#include "platform/screen/FrameConversion.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <poll.h>

namespace quillet::wayland {

namespace {

using Clock = std::chrono::steady_clock;

// The duration is the configured interval, not the measured gap to the previous frame. Idle frames
// pass null `pixels`.
SampleBuffer frameSample(double hostTime, const ScreenSettings& settings, FrameStatus status,
                         const QRectF& contentRect, std::shared_ptr<const PixelBuffer> pixels) {
    SampleBuffer sample;
    sample.type = StreamOutputType::screen;
    sample.presentationTime = MediaTime::fromSeconds(hostTime, SampleBuffer::hostTimescale);
    sample.duration = settings.frameInterval;
    sample.decodeTime = MediaTime::invalid();
    sample.attachments.push_back(FrameInfo{static_cast<int>(status), contentRect});
    sample.pixels = std::move(pixels);
    return sample;
}

// Premultiplied "over" of the cursor image at `topLeft` of the frame.
void blendCursor(PixelBuffer& frame, const PipeWireCursor& cursor, QPoint topLeft) {
    const QRect bounds(topLeft, cursor.size);
    // The hotspot offset can put `topLeft` outside the frame. A 24 by 24 cursor at x = -3 is drawn
    // in columns 0 to 20, reading its image from column 3.
    const QRect area = bounds.intersected(QRect(0, 0, frame.width(), frame.height()));
    // An image shorter than its stated size would be read past its end.
    if (area.isEmpty() ||
        cursor.image.size() < size_t(cursor.size.width()) * cursor.size.height()) {
        return;
    }
    // QRect's bottom() and right() are the last row and column inside it, hence the <=.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(frame.row(y));
        const uint32_t* source = cursor.image.data() + size_t(y - bounds.y()) * cursor.size.width();
        for (int x = area.left(); x <= area.right(); ++x) {
            const uint32_t s = source[x - bounds.x()];
            const uint32_t alpha = s >> 24;
            if (alpha == 0) {
                continue;
            }
            uint32_t& d = row[x];
            if (alpha == 255) {
                d = s;
                continue;
            }
            uint32_t out = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                const uint32_t sc = (s >> shift) & 0xff;
                const uint32_t dc = (d >> shift) & 0xff;
                // Adding 127 rounds the division to nearest: colour 100 at alpha 128 over 200
                // gives 100 + (200 * 127 + 127) / 255 = 200. The cap keeps a colour larger than
                // its alpha allows from carrying into the next channel.
                out |= std::min<uint32_t>(sc + (dc * (255 - alpha) + 127) / 255, 255) << shift;
            }
            d = out | 0xff000000u;
        }
    }
}

} // namespace

PipeWireScreenSource::PipeWireScreenSource(PipeWireTarget target, ScreenSettings settings)
    : m_target(std::move(target))
    , m_settings(settings) {}

// Destroying a joinable std::thread ends the program, so stop() has to come first. The release()
// after it then finds no capture and does nothing.
PipeWireScreenSource::~PipeWireScreenSource() {
    stop();
    release();
}

void PipeWireScreenSource::start(FrameHandler frames, FailureHandler failed) {
    if (m_thread.joinable()) {
        return;
    }
    if (!m_target.capture) {
        throw Error(QStringLiteral("CaptureStream"), 1,
                    QCoreApplication::translate("PipeWireScreenSource",
                                                "The shared screen's stream was already used."));
    }
    if (auto ended = m_target.capture->ended()) {
        throw *ended;
    }
    m_frames = std::move(frames);
    m_failed = std::move(failed);
    {
        std::lock_guard lock(m_mutex);
        m_stopping = false;
    }
    // The compositor then sends no more pictures than frames are made.
    m_target.capture->limitRate(int(std::lround(1.0 / m_settings.frameInterval.seconds())));
    m_target.capture->setListener([this] { m_wake.signal(); });
    m_thread = std::thread([this] {
        // Whatever ends the capture thread reaches the stream's owner.
        try {
            run();
        } catch (...) {
            m_failed(Error::from(std::current_exception()));
        }
    });
}

// The frame and failure handlers run on the thread joined here, so they must not call this. A
// second call finds nothing left to join or release.
void PipeWireScreenSource::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.signal();
    if (m_thread.joinable()) {
        m_thread.join();
    }
    // The listener holds `this`, and the capture is shared and may outlive the source.
    if (m_target.capture) {
        m_target.capture->setListener(nullptr);
    }
    release();
}

// run() holds a plain reference to the capture, so this may only follow the join. The capture goes
// before `released` is called, and the exchange empties that callback so it cannot run twice.
void PipeWireScreenSource::release() {
    if (m_target.capture) {
        m_target.capture.reset();
        if (m_target.released) {
            std::exchange(m_target.released, nullptr)();
        }
    }
}

void PipeWireScreenSource::update(const ScreenSettings& settings) {
    {
        std::lock_guard lock(m_mutex);
        if (!m_target.cursorMetadata && settings.showsCursor != m_settings.showsCursor) {
            throw Error(QStringLiteral("CaptureStream"), 1,
                        QCoreApplication::translate(
                            "PipeWireScreenSource",
                            "The cursor cannot be switched during this recording: the "
                            "desktop draws it into the picture itself."));
        }
        m_settings = settings;
    }
    m_wake.signal();
}

void PipeWireScreenSource::run() {
    PipeWireCapture& capture = *m_target.capture;
    Clock::time_point lastFrame = Clock::now() - std::chrono::hours(1);
    Clock::time_point lastPicture = lastFrame;
    // The newest picture without the cursor, at the frame size, and the part
    // of the stream's buffer it shows.
    std::shared_ptr<PixelBuffer> clean;
    QRect cleanArea;
    PipeWireCursor cursor;
    // What the last frame the receiver took showed.
    bool changed = false;
    ScreenSettings lastSettings;
    bool lastShowedCursor = false;
    uint64_t lastCursorVersion = 0;

    for (;;) {
        ScreenSettings settings;
        Clock::duration interval{};
        bool cursorChanged = false;
        for (;;) {
            if (auto ended = capture.ended()) {
                m_failed(*ended);
                return;
            }
            {
                std::lock_guard lock(m_mutex);
                if (m_stopping) {
                    return;
                }
                settings = m_settings;
            }
            if (settings.paused) {
                // Nothing is taken while paused; the newest picture waits in
                // the stream for the resume.
                changed = true;
                pollfd fd{m_wake.fd(), POLLIN, 0};
                if (::ppoll(&fd, 1, nullptr, nullptr) > 0) {
                    m_wake.clear();
                }
                continue;
            }
            interval = std::max<Clock::duration>(
                std::chrono::nanoseconds(std::llround(settings.frameInterval.seconds() * 1e9)),
                std::chrono::milliseconds(1));
            if (m_target.cursorMetadata) {
                if (auto c = capture.cursorAfter(cursor.version)) {
                    cursor = std::move(*c);
                }
                cursorChanged = settings.showsCursor && cursor.version != lastCursorVersion;
            }
            const bool pending =
                capture.hasNewPicture() ||
                (clean &&
                 (changed || cursorChanged || settings.showsCursor != lastShowedCursor ||
                  settings.width != lastSettings.width || settings.height != lastSettings.height));
            const auto now = Clock::now();
            const auto tick = lastFrame + interval;
            const auto pictureAllowed = lastPicture + interval;
            if (now >= tick || (pending && now >= pictureAllowed)) {
                break;
            }
            const auto until = pending ? std::min(tick, pictureAllowed) : tick;
            const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(until - now);
            const timespec timeout{static_cast<time_t>(wait.count() / 1000000000),
                                   static_cast<long>(wait.count() % 1000000000)};
            pollfd fd{m_wake.fd(), POLLIN, 0};
            if (::ppoll(&fd, 1, &timeout, nullptr) > 0) {
                m_wake.clear();
            }
        }
        lastFrame = Clock::now();

        const double captureTime = HostClock::now();
        bool picture = false;
        if (capture.hasNewPicture()) {
            std::shared_ptr<PixelBuffer> buffer = m_pool.take(settings.width, settings.height);
            if (auto area = capture.takePicture(*buffer, m_target.crop)) {
                clean = std::move(buffer);
                cleanArea = *area;
                picture = true;
            }
        }
        if (!clean) {
            continue; // nothing to show before the first picture
        }
        if (clean->width() != settings.width || clean->height() != settings.height) {
            auto rescaled = m_pool.take(settings.width, settings.height);
            convertFrame(clean->data(), clean->stride(), clean->width(), clean->height(),
                         *rescaled);
            clean = std::move(rescaled);
            picture = true;
        }
        const double scale = m_target.scale > 0 ? m_target.scale : 1.0;
        const QRectF rect = m_target.window
                                ? QRectF(m_target.rect.topLeft(), QSizeF(cleanArea.size()) / scale)
                                : m_target.rect;
        const bool drawCursor = m_target.cursorMetadata && settings.showsCursor;
        const bool complete = picture || changed || (drawCursor && cursorChanged) ||
                              settings.showsCursor != lastShowedCursor;
        if (!complete) {
            m_frames(frameSample(HostClock::now(), settings, FrameStatus::idle, rect, nullptr));
            continue;
        }

        lastPicture = Clock::now();
        std::shared_ptr<const PixelBuffer> pixels = clean;
        if (drawCursor && cursor.visible && !cleanArea.isEmpty()) {
            std::shared_ptr<PixelBuffer> composed = m_pool.take(settings.width, settings.height);
            std::memcpy(composed->data(), clean->data(),
                        size_t(clean->stride()) * size_t(clean->height()));
            const double sx = double(settings.width) / cleanArea.width();
            const double sy = double(settings.height) / cleanArea.height();
            const QPoint hot = cursor.position - cleanArea.topLeft();
            blendCursor(*composed, cursor,
                        QPoint(int(std::lround(hot.x() * sx)) - cursor.hotspot.x(),
                               int(std::lround(hot.y() * sy)) - cursor.hotspot.y()));
            pixels = std::move(composed);
        }
        if (m_frames(frameSample(captureTime, settings, FrameStatus::complete, rect,
                                 std::move(pixels)))) {
            changed = false;
            lastSettings = settings;
            lastShowedCursor = settings.showsCursor;
            lastCursorVersion = cursor.version;
        } else {
            changed = true;
        }
    }
}

} // namespace quillet::wayland
