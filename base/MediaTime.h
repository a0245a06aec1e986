#pragma once

#include <compare>
#include <cstdint>

namespace quillet {

// An exact rational time: value / timescale seconds. A timescale of 0 marks an
// invalid time (the "no time" of a sample without timing).
class MediaTime {
public:
    constexpr MediaTime() = default;
    constexpr MediaTime(int64_t value, int32_t timescale)
        : m_value(value)
        , m_timescale(timescale) {}

    static constexpr MediaTime invalid() { return {}; }
    static constexpr MediaTime zero() { return {0, 1}; }
    // Nearest representable time at the given timescale; invalid for a
    // non-finite input or one that does not fit.
    static MediaTime fromSeconds(double seconds, int32_t timescale);

    constexpr bool isValid() const { return m_timescale > 0; }
    constexpr int64_t value() const { return m_value; }
    constexpr int32_t timescale() const { return m_timescale; }
    double seconds() const;

    // The same time at another timescale, rounded to the nearest tick (ties
    // away from zero).
    MediaTime convertScale(int32_t timescale) const;

    // Exact where the common timescale fits; otherwise the larger timescale
    // with the other operand rounded to it. Invalid if either side is.
    MediaTime operator+(const MediaTime& other) const;
    MediaTime operator-(const MediaTime& other) const;
    MediaTime operator*(int64_t factor) const;
    MediaTime& operator+=(const MediaTime& other) { return *this = *this + other; }
    MediaTime& operator-=(const MediaTime& other) { return *this = *this - other; }

    // Invalid times sort before every valid one and equal each other.
    std::strong_ordering operator<=>(const MediaTime& other) const;
    bool operator==(const MediaTime& other) const { return (*this <=> other) == 0; }

private:
    int64_t m_value = 0;
    int32_t m_timescale = 0;
};

inline MediaTime min(const MediaTime& a, const MediaTime& b) {
    return b < a ? b : a;
}
inline MediaTime max(const MediaTime& a, const MediaTime& b) {
    return a < b ? b : a;
}

} // namespace quillet
