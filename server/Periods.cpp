/*
 * Turns a moment or a label into the week or month it names, with its board key and its bounds in
 * milliseconds. Both ways end in the same two builders, Week and Month, so a label that parses
 * gives the same period as a moment inside it. All dates are reckoned in UTC, on day numbers since
 * the epoch.
 */
#include "Periods.h"

#include <chrono>
#include <cstdio>

#include "Days.h"

namespace lbserver {

namespace {

using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;

// Division rounds toward zero, so a negative remainder takes one day off: 1 ms before the epoch
// gives day -1, not day 0.
sys_days DayNumber(UnixMs when) { return sys_days(days(when / kDayMs - (when % kDayMs < 0 ? 1 : 0))); }
UnixMs MsOf(sys_days day) { return static_cast<UnixMs>(day.time_since_epoch().count()) * kDayMs; }

sys_days MondayOf(sys_days day) {
    return day - (std::chrono::weekday(day) - std::chrono::Monday);  // weekday difference is in [0, 6].
}

// The Monday of ISO week 1: the week that holds 4 January.
sys_days FirstMonday(int year) {
    return MondayOf(sys_days(year_month_day(std::chrono::year(year), std::chrono::January, std::chrono::day(4))));
}

// Refuses signs and spaces as well as letters. Overflow is not checked; the callers pass four
// digits at most.
std::optional<int> Digits(std::string_view text) {
    if (text.empty()) return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

Period Week(sys_days monday) {
    const sys_days thursday = monday + days(3);  // Its ISO year is its Thursday's.
    const int year = static_cast<int>(year_month_day(thursday).year());
    // Monday 2026-12-28 has its Thursday on 2026-12-31, so its year is 2026. That year's week 1
    // starts on 2025-12-29, 364 days earlier, and 364 / 7 + 1 gives 2026-W53.
    const int week = static_cast<int>((monday - FirstMonday(year)).count() / 7) + 1;
    char label[32];  // Room for any int, so the compiler sees no truncation.
    std::snprintf(label, sizeof label, "%04d-W%02d", year, week);
    return {PeriodKind::Week, label, "week:" + DayOf(MsOf(monday)), MsOf(monday), MsOf(monday + days(7))};
}

Period Month(std::chrono::year_month month) {
    char label[16];
    std::snprintf(label, sizeof label, "%04d-%02u", static_cast<int>(month.year()),
                  static_cast<unsigned>(month.month()));
    const sys_days first(month / std::chrono::day(1));
    // Adding a month to December carries into January of the next year.
    const sys_days next((month + std::chrono::months(1)) / std::chrono::day(1));
    return {PeriodKind::Month, label, std::string("month:") + label, MsOf(first), MsOf(next)};
}

}  // namespace

Period PeriodOf(PeriodKind kind, UnixMs when) {
    const sys_days day = DayNumber(when);
    if (kind == PeriodKind::Week) return Week(MondayOf(day));
    const year_month_day date(day);
    return Month(date.year() / date.month());
}

std::optional<Period> ParsePeriod(PeriodKind kind, std::string_view label) {
    if (kind == PeriodKind::Week) {
        if (label.size() != 8 || label[4] != '-' || label[5] != 'W') return std::nullopt;
        const std::optional<int> year = Digits(label.substr(0, 4)), week = Digits(label.substr(6, 2));
        if (!year || !week || *week < 1 || *week > 53) return std::nullopt;
        // Week 53 of 2027 would start on 2028-01-03, which Week labels 2028-W01; the labels
        // differ, so it is refused.
        const Period period = Week(FirstMonday(*year) + days(7 * (*week - 1)));
        if (period.label != label) return std::nullopt;  // Week 53 of a year of 52.
        return period;
    }
    if (label.size() != 7 || label[4] != '-') return std::nullopt;
    const std::optional<int> year = Digits(label.substr(0, 4)), month = Digits(label.substr(5, 2));
    if (!year || !month || *month < 1 || *month > 12) return std::nullopt;
    return Month(std::chrono::year(*year) / std::chrono::month(static_cast<unsigned>(*month)));
}

}  // namespace lbserver
