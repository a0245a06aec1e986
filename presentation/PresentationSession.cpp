#include "PresentationSession.h"

namespace quillet {

PresentationSession::PresentationSession(QObject* parent)
    : QObject(parent) {}
PresentationSession::~PresentationSession() = default;

void PresentationSession::start(const QRectF& rect, const QString& sidecar, bool enabled,
                                Clock clock) {
    close();
    m_enabled = enabled;
    m_clock = std::move(clock);
    m_sidecar = sidecar;
    m_timeline = {};
    updateGeometry(rect);
}

void PresentationSession::close() {}

AnnotationTimeline PresentationSession::finish() {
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
    if (!(rect.width() > 0) || !(rect.height() > 0)) {
        return;
    }
    m_geometry = rect;
}

void PresentationSession::setVisible(bool visible) {
    if (!hasCanvas()) {
        return;
    }
    m_enabled = visible;
}

} // namespace quillet
