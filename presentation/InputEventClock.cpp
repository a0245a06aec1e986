#include "InputEventClock.h"

namespace quillet {

double InputEventClock::hostTime(uint64_t milliseconds, double delivered) {
    if (milliseconds == 0) {
        return delivered;
    }
    // The X server's clock wraps after 2^32 ms: a jump back by more than
    // half of that starts the estimate afresh.
    if (milliseconds + (uint64_t(1) << 31) < m_last) {
        m_offset.reset();
    }
    m_last = milliseconds;
    const double eventTime = double(milliseconds) / 1000;
    const double offset = delivered - eventTime;
    if (!m_offset || offset < *m_offset) {
        m_offset = offset;
    }
    const double host = eventTime + *m_offset;
    return host < delivered ? host : delivered;
}

} // namespace quillet
