#pragma once

#include <QObject>

namespace quillet {

Q_NAMESPACE

// The inputs that can be switched while a recording runs, in their raw order.
enum class CaptureInput { systemAudio = 0, microphone, camera, cursor, presentation };
Q_ENUM_NS(CaptureInput)

} // namespace quillet
