#include "WaylandPlatform.h"

namespace quillet {

WaylandPlatform::WaylandPlatform(QDBusConnection bus)
    : m_capture(bus)
    , m_screenshots(bus)
    , m_shortcuts(bus) {}

WaylandPlatform::~WaylandPlatform() = default;

} // namespace quillet
