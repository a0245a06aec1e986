#pragma once

#include "base/Error.h"
#include "base/MediaTime.h"
#include "capture/MediaComposition.h"
#include "writer/TestSamples.h"

#include <gtest/gtest.h>
#include <ostream>

namespace quillet {
inline void PrintTo(const MediaTimeRange& r, std::ostream* os) {
    *os << "[" << r.start.seconds() << " s, " << r.end().seconds() << " s)";
}
} // namespace quillet

namespace quillet::test {

// The Error that `run` throws; a test failure when it throws none.
template <typename Run>
Error failureOf(Run run) {
    try {
        run();
    } catch (const Error& e) {
        return e;
    }
    ADD_FAILURE() << "expected a failure";
    return Error(QString(), 0, QString());
}

} // namespace quillet::test
