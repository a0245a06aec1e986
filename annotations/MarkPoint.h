#pragma once

namespace quillet {

// A point normalised to the capture rectangle: (0, 0) is its top-left corner,
// (1, 1) its bottom-right, y grows downwards. Marks may reach outside 0..1.
struct MarkPoint {
    double x = 0;
    double y = 0;

    bool operator==(const MarkPoint&) const = default;
};

} // namespace quillet
