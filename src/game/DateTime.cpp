/*
 * Moves a tick count by a number of milliseconds, clamping the result between the zero instant and
 * the last valid tick.
 */
#include "game/DateTime.h"

#include <cmath>

DateTime DateTime::AddMilliseconds(double ms) const {
    const double whole = std::round(ms);  // std::round takes halves away from zero
    // The double sum serves the range test; the result itself is added in integers, because a
    // double cannot hold every large tick count exactly.
    const double next = static_cast<double>(ticks) + whole * static_cast<double>(TicksPerMillisecond);
    if (next >= static_cast<double>(MaxTicks)) return MaxValue();
    if (next <= 0) return Zero();
    return {ticks + static_cast<int64_t>(whole) * TicksPerMillisecond};
}
