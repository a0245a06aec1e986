#pragma once

#include "PipeWireCapture.h"

#include <QPointF>
#include <memory>

namespace quillet::wayland {

// The cursor of the stream being recorded and where its pixels lie on the
// desk: the picker sets it when it hands a stream over, the shell's input
// watcher reads it. Main thread.
struct RecordedCursor {
    std::weak_ptr<PipeWireCapture> capture;
    // Global points of the stream's picture's top left, and its pixels per
    // point.
    QPointF origin;
    double scale = 1;
};

} // namespace quillet::wayland
