#pragma once
// The verified board's periods: ISO weeks ("2027-W01", Monday to Sunday, UTC) and months
// ("2027-01", UTC). A period's board is kept under the key "week:<its Monday, YYYY-MM-DD>" or
// "month:YYYY-MM", the keys the database's triggers write.

#include <optional>
#include <string>
#include <string_view>

#include "Tickets.h"

namespace lbserver {

enum class PeriodKind { Week, Month };

struct Period {
    PeriodKind kind = PeriodKind::Week;
    std::string label;  // "2027-W01" or "2027-01".
    std::string board;  // "week:2027-01-04" or "month:2027-01".
    UnixMs start = 0;   // Its first millisecond.
    UnixMs end = 0;     // The first millisecond of the next.
};

// The period `when` falls in.
Period PeriodOf(PeriodKind kind, UnixMs when);
// The period a label names; nullopt unless it is written as PeriodOf writes it and exists (week 53
// only in the years that have one).
std::optional<Period> ParsePeriod(PeriodKind kind, std::string_view label);

}  // namespace lbserver
