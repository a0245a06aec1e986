/*
 * Does rational time arithmetic in 128-bit integers, so the product of a 64-bit value and a 32-bit
 * timescale cannot overflow midway. Addition and subtraction meet in combine(), which first brings
 * both operands to one timescale. Integer results are narrowed to 64 bits only after fits64()
 * accepts them; otherwise the caller gets an invalid time.
 */
#include "MediaTime.h"

#include <cmath>
#include <limits>
#include <numeric>

namespace quillet {

namespace {

__extension__ typedef __int128 i128;

bool fits64(i128 v) {
    return v >= std::numeric_limits<int64_t>::min() && v <= std::numeric_limits<int64_t>::max();
}

// value * to / from, rounded to nearest with ties away from zero.
i128 rescale(i128 value, i128 from, i128 to) {
    i128 n = value * to;
    i128 q = n / from;
    i128 r = n % from;
    // Taking 1 from timescale 2 to 3, n is 3, q is 1 and r is 1; twice r reaches from, so q
    // becomes 2. Division truncates toward zero, so -1 has to step down, from -1 to -2.
    if (2 * (r < 0 ? -r : r) >= from) {
        q += (n < 0) ? -1 : 1;
    }
    return q;
}

MediaTime combine(const MediaTime& a, const MediaTime& b, int sign) {
    if (!a.isValid() || !b.isValid()) {
        return MediaTime::invalid();
    }
    i128 ta = a.timescale();
    i128 tb = b.timescale();
    // 1/2 + 1/3 meets at 6 as 3 + 2 and gives 5/6; the sum is not reduced. Two 32-bit timescales
    // can have a common one beyond int32_t, hence the 64-bit arguments.
    i128 common = std::lcm(static_cast<int64_t>(ta), static_cast<int64_t>(tb));
    i128 scale;
    i128 va;
    i128 vb;
    if (common <= std::numeric_limits<int32_t>::max()) {
        scale = common;
        va = static_cast<i128>(a.value()) * (common / ta);
        vb = static_cast<i128>(b.value()) * (common / tb);
    } else {
        scale = ta > tb ? ta : tb;
        va = rescale(a.value(), ta, scale);
        vb = rescale(b.value(), tb, scale);
    }
    i128 v = va + sign * vb;
    if (!fits64(v)) {
        return MediaTime::invalid();
    }
    return {static_cast<int64_t>(v), static_cast<int32_t>(scale)};
}

} // namespace

MediaTime MediaTime::fromSeconds(double seconds, int32_t timescale) {
    if (!std::isfinite(seconds) || timescale <= 0) {
        return invalid();
    }
    double v = std::round(seconds * timescale);
    // The bounds lie just inside the int64_t range, because casting a double outside it is
    // undefined. A product that overflowed to infinity fails here too.
    if (!(v >= -9.2e18 && v <= 9.2e18)) {
        return invalid();
    }
    return {static_cast<int64_t>(v), timescale};
}

double MediaTime::seconds() const {
    if (!isValid()) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    // Split to keep precision for large values.
    int64_t whole = m_value / m_timescale;
    int64_t rest = m_value % m_timescale;
    return static_cast<double>(whole) + static_cast<double>(rest) / m_timescale;
}

MediaTime MediaTime::convertScale(int32_t timescale) const {
    if (!isValid() || timescale <= 0) {
        return invalid();
    }
    if (timescale == m_timescale) {
        return *this;
    }
    i128 v = rescale(m_value, m_timescale, timescale);
    if (!fits64(v)) {
        return invalid();
    }
    return {static_cast<int64_t>(v), timescale};
}

MediaTime MediaTime::operator+(const MediaTime& other) const {
    return combine(*this, other, 1);
}

MediaTime MediaTime::operator-(const MediaTime& other) const {
    return combine(*this, other, -1);
}

MediaTime MediaTime::operator*(int64_t factor) const {
    if (!isValid()) {
        return invalid();
    }
    i128 v = static_cast<i128>(m_value) * factor;
    if (!fits64(v)) {
        return invalid();
    }
    return {static_cast<int64_t>(v), m_timescale};
}

std::strong_ordering MediaTime::operator<=>(const MediaTime& other) const {
    if (!isValid() || !other.isValid()) {
        return isValid() <=> other.isValid();
    }
    // Cross-multiplying compares without rounding: 1/2 and 2/4 both give 4, so they are equal
    // although their fields differ.
    i128 l = static_cast<i128>(m_value) * other.m_timescale;
    i128 r = static_cast<i128>(other.m_value) * m_timescale;
    return l < r ? std::strong_ordering::less
                 : (l > r ? std::strong_ordering::greater : std::strong_ordering::equal);
}

} // namespace quillet
