#pragma once
// UTC days as the daily board names them: "YYYY-MM-DD".

#include <optional>
#include <string>
#include <string_view>

#include "Tickets.h"

namespace lbserver {

inline constexpr UnixMs kDayMs = 86'400'000;

// The day that `when` falls on, UTC.
std::string DayOf(UnixMs when);
// The first millisecond of the day; nullopt unless `day` is a valid date written as DayOf writes it.
std::optional<UnixMs> DayStart(std::string_view day);

}  // namespace lbserver
