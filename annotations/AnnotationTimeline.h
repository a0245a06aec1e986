#pragma once

#include "annotations/AnnotationMark.h"
#include "annotations/PointerSample.h"

#include <vector>

namespace quillet {

// The whole drawing record of one recording, in media time.
struct AnnotationTimeline {
    // In the order the marks began.
    std::vector<AnnotationMark> marks;
    // In time order.
    std::vector<PointerSample> pointers;

    bool isEmpty() const { return marks.empty() && pointers.empty(); }

    bool operator==(const AnnotationTimeline&) const = default;
};

} // namespace quillet
