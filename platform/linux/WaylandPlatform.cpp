#include "WaylandPlatform.h"

#include <QCoreApplication>

namespace quillet {

WaylandPlatform::WaylandPlatform(QDBusConnection bus)
    : m_drawingLayer(drawingLayerProgram(), qEnvironmentVariable("DISPLAY"))
    , m_capture(bus, &m_drawingLayer)
    , m_screenshots(bus)
    , m_shortcuts(bus) {
    m_shell.followCursor(m_capture.recordedCursor());
}

WaylandPlatform::~WaylandPlatform() = default;

QString WaylandPlatform::drawingLayerProgram() {
    const QString forced = qEnvironmentVariable("QUILLET_DRAWING_LAYER_PROGRAM");
    return forced.isEmpty() ? QCoreApplication::applicationFilePath() : forced;
}

} // namespace quillet
