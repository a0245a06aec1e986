#pragma once

namespace quillet {

// Pairs host time (HostClock seconds) with media time, fixed when the screen
// movie's first frame arrives.
struct AnnotationClock {
    double hostStart = 0;
    double mediaStart = 0;

    // Media time of host time h; input from before the movie started maps to 0.
    double mediaTime(double host) const {
        const double media = host + mediaStart - hostStart;
        return media < 0 ? 0 : media;
    }

    bool operator==(const AnnotationClock&) const = default;
};

} // namespace quillet
