#pragma once

#include "annotations/MarkPoint.h"
#include "annotations/PresentationTool.h"

#include <optional>

namespace quillet {

// One observation of the pointer tools. Without a point the mouse was outside
// the capture rectangle, or the sample records a tool change.
struct PointerSample {
    double time = 0;
    std::optional<MarkPoint> point;
    PresentationTool style = PresentationTool::interact;

    bool operator==(const PointerSample&) const = default;
};

} // namespace quillet
