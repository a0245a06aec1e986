#include "CursorPlaceWatcher.h"

#include "base/HostClock.h"

namespace quillet::wayland {

namespace {
constexpr int pollMs = 50;
// While the pointer stays, so that a rest is seen to last.
constexpr double stillEvery = 0.25;
} // namespace

CursorPlaceWatcher::CursorPlaceWatcher(std::shared_ptr<const RecordedCursor> cursor)
    : m_cursor(std::move(cursor)) {
    m_active = m_cursor && !m_cursor->capture.expired();
    connect(&m_timer, &QTimer::timeout, this, &CursorPlaceWatcher::poll);
    if (m_active) {
        m_timer.start(pollMs);
    }
}

void CursorPlaceWatcher::poll() {
    const std::shared_ptr<PipeWireCapture> capture = m_cursor->capture.lock();
    if (!capture || capture->ended()) {
        m_timer.stop();
        m_active = false;
        emit lost();
        return;
    }
    const double now = HostClock::now();
    if (std::optional<PipeWireCursor> cursor = capture->cursorAfter(m_version)) {
        m_version = cursor->version;
        if (!cursor->visible) {
            m_last.reset();
            return;
        }
        const double scale = m_cursor->scale > 0 ? m_cursor->scale : 1.0;
        m_last = m_cursor->origin + QPointF(cursor->position) / scale;
    } else if (!m_last || now - m_lastTold < stillEvery) {
        return;
    }
    m_lastTold = now;
    emit place({*m_last, now});
}

} // namespace quillet::wayland
