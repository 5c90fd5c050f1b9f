#pragma once
// A date-time value: a signed count of 100-nanosecond ticks since 00:00:00 on 1 January of
// year 1, used as an elapsed time measured from that zero instant.
#include <compare>
#include <cstdint>

struct DateTime {
    static constexpr int64_t TicksPerMillisecond = 10'000;
    static constexpr int64_t TicksPerSecond = 1'000 * TicksPerMillisecond;
    static constexpr int64_t TicksPerMinute = 60 * TicksPerSecond;
    static constexpr int64_t MaxTicks = 3'155'378'975'999'999'999;  // last tick of year 9999

    int64_t ticks = 0;

    static constexpr DateTime Zero() { return {0}; }
    static constexpr DateTime MaxValue() { return {MaxTicks}; }
    // Adds milliseconds rounded to the nearest whole one, halves away from zero; saturates at the range.
    DateTime AddMilliseconds(double ms) const;

    friend constexpr bool operator==(DateTime a, DateTime b) { return a.ticks == b.ticks; }
    friend constexpr auto operator<=>(DateTime a, DateTime b) { return a.ticks <=> b.ticks; }
};
