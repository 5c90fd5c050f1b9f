/*
 * Converts between UTC milliseconds and "YYYY-MM-DD" text, so that a valid day's text survives
 * DayStart followed by DayOf unchanged.
 */
#include "Days.h"

#include <chrono>
#include <cstdio>

namespace lbserver {

namespace {

// Empty text would give 0 and long text could overflow; the caller's fixed slices of 2 or 4
// characters exclude both.
std::optional<int> Digits(std::string_view text) {
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Division in C++ truncates toward zero, so times before 1970 need the correction: -1 ms gives 0 -
// 1 = -1, the day 1969-12-31.
UnixMs FloorDiv(UnixMs value, UnixMs by) { return value / by - (value % by < 0 ? 1 : 0); }

}  // namespace

std::string DayOf(UnixMs when) {
    const std::chrono::sys_days day{std::chrono::days(FloorDiv(when, kDayMs))};
    const std::chrono::year_month_day date{day};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

std::optional<UnixMs> DayStart(std::string_view day) {
    if (day.size() != 10 || day[4] != '-' || day[7] != '-') return std::nullopt;
    const std::optional<int> year = Digits(day.substr(0, 4)), month = Digits(day.substr(5, 2)),
                             date = Digits(day.substr(8, 2));
    if (!year || !month || !date) return std::nullopt;
    const std::chrono::year_month_day ymd{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                                          std::chrono::day(static_cast<unsigned>(*date))};
    // Digits alone let through dates such as 2023-02-29 or month 13; the calendar check refuses
    // them.
    if (!ymd.ok()) return std::nullopt;
    return static_cast<UnixMs>(std::chrono::sys_days(ymd).time_since_epoch().count()) * kDayMs;
}

}  // namespace lbserver
