#pragma once

#include <sys/resource.h>

namespace quillet::bench {

// The CPU time the whole process has used so far, user and system, on every
// thread, in seconds.
inline double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

} // namespace quillet::bench
