#pragma once
// The daily board's routes and rules beside the verified board's (paths relative to /verified/v1/):
//   GET daily                    -> {"date":D,"seed":S,"endsInSeconds":E,"entries":[...]}   (today)
//   GET daily/YYYY-MM-DD         -> {"date":D,"seed":S,"archived":true,"entries":[...]}    (a past day)
//   GET week[/YYYY-Www]          -> {"week":W,"from","until","endsInSeconds"|"archived","entries":[...]}
//   GET month[/YYYY-MM]          -> {"month":M, the same}
//   GET rank?name=NAME[&date=D|&week=W|&month=M] -> {"rank":N,"rows":[{"rank","id","name","timeMs","date"}...]}
// A day's seed is drawn at the first request that needs it on that day, never before: no route
// answers anything about a day that has not begun. Weeks (ISO, UTC) and months
// (UTC) are the all-time board's entries by their arrival.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "DailyStore.h"
#include "HttpExchange.h"
#include "Periods.h"

namespace lbserver {

inline constexpr int kRankAround = 5;  // Rows shown above and below a name's own.

class DailyBoard {
public:
    DailyBoard(std::unique_ptr<DailyStore> store, std::function<std::uint64_t()> drawSeed);

    DailyStore& Store() { return *store_; }
    // The seed of the day `now` falls on, drawn when it is the day's first.
    std::uint64_t SeedOfToday(UnixMs now);
    // True when the ticket is a day's and that day is over at `now`.
    bool DayIsOver(const std::string& ticketId, UnixMs now);

    // `date` is "" for today.
    HttpResponse Day(std::string_view date, UnixMs now);
    // `label` is "" for the current period.
    HttpResponse PeriodBoard(PeriodKind kind, std::string_view label, UnixMs now);
    HttpResponse Rank(const HttpRequest& request, UnixMs now);

private:
    std::unique_ptr<DailyStore> store_;
    const std::function<std::uint64_t()> drawSeed_;
};

}  // namespace lbserver
