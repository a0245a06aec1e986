#include "AnnotationMark.h"

#include <algorithm>

namespace quillet {

std::vector<MarkPoint> AnnotationMark::pointsAt(double t) const {
    std::vector<MarkPoint> result;
    // Written as a negation so that a NaN time reveals nothing.
    if (samples.empty() || !(samples.front() <= t) || points.empty()) {
        return result;
    }
    const size_t count = std::min(samples.size(), points.size());
    for (size_t i = 0; i < count; ++i) {
        if (samples[i] <= t) {
            result.push_back(points[i]);
            continue;
        }
        // Equal neighbouring times give no in-between point, and neither
        // does t falling exactly on a sample: that point is already there.
        if (i > 0 && samples[i - 1] < samples[i] && samples[i - 1] < t) {
            const MarkPoint a = points[i - 1];
            const MarkPoint b = points[i];
            const double f = (t - samples[i - 1]) / (samples[i] - samples[i - 1]);
            result.push_back({a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f});
        }
        break;
    }
    return result;
}

} // namespace quillet
