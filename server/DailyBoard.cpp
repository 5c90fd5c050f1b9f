/*
 * Answers the JSON requests for day, week and month boards and for a name's rank. A date or label
 * is first turned into a start time, refused with 400 when malformed and with 404 when it starts
 * after `now`, and then the store is read. A running board carries the seconds left and must be
 * revalidated, while a finished one may be cached for an hour. The caller passes `now` in, so one
 * request judges everything by the same instant.
 */
#include "DailyBoard.h"

#include <nlohmann/json.hpp>

#include "Days.h"
#include "HttpExchange.h"
#include "Names.h"
#include "Periods.h"

namespace lbserver {

namespace {

constexpr int kDailyTopEntries = 100;

HttpResponse Json(int status, const nlohmann::json& body, const char* cache = "no-store") {
    HttpResponse response;
    response.status = status;
    response.SetHeader("Cache-Control", cache);
    // With `replace`, bytes that are not valid UTF-8 come out as U+FFFD; the default handler would
    // make dump() throw on such a name.
    response.SetBody(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json");
    return response;
}

HttpResponse Error(int status, const std::string& reason) { return Json(status, {{"error", reason}}); }

nlohmann::json EntryJson(const VerifiedEntry& entry) {
    return {{"id", entry.id}, {"name", entry.name}, {"timeMs", entry.timeMs}, {"date", IsoDate(entry.addedMs)}};
}

}  // namespace

DailyBoard::DailyBoard(std::unique_ptr<DailyStore> store, std::function<std::uint64_t()> drawSeed)
    : store_(std::move(store)), drawSeed_(std::move(drawSeed)) {}

std::uint64_t DailyBoard::SeedOfToday(UnixMs now) { return store_->SeedOf(DayOf(now), drawSeed_); }

// A ticket that was not issued for a day gives false, so it never counts as over.
bool DailyBoard::DayIsOver(const std::string& ticketId, UnixMs now) {
    const std::optional<std::string> day = store_->DayOfTicket(ticketId);
    return day && *day != DayOf(now);
}

HttpResponse DailyBoard::Day(std::string_view date, UnixMs now) {
    const std::string today = DayOf(now);
    const std::optional<UnixMs> start = DayStart(date.empty() ? std::string_view(today) : date);
    if (!start) return Error(400, "a day is written YYYY-MM-DD");
    // DayStart accepts just the form DayOf writes, so this text can be compared with `today` and
    // used as the store's key.
    const std::string day = DayOf(*start);
    // This must come before the seed is looked up, so that a coming day gives nothing away.
    if (*start > now) return Error(404, "that day has not begun");
    const bool isToday = day == today;
    // Asking for today may draw and keep the seed; a past day is only looked up, so a day nobody
    // asked for stays without one and gets the 404 below.
    const std::optional<std::uint64_t> seed = isToday ? SeedOfToday(now) : store_->KeptSeed(day);
    if (!seed) return Error(404, "no daily game was played on that day");
    nlohmann::json entries = nlohmann::json::array();
    for (const VerifiedEntry& entry : store_->Top(day, kDailyTopEntries)) entries.push_back(EntryJson(entry));
    nlohmann::json body = {{"date", day}, {"seed", *seed}, {"entries", std::move(entries)}};
    if (isToday) {
        // Rounded up, so the count stays at 1 or more while the day runs: 1 ms left gives (1 +
        // 999) / 1000 = 1, and 1001 ms gives 2.
        body["endsInSeconds"] = (*start + kDayMs - now + 999) / 1000;
        return Json(200, body, "no-cache");
    }
    body["archived"] = true;
    return Json(200, body, "public, max-age=3600");
}

HttpResponse DailyBoard::PeriodBoard(PeriodKind kind, std::string_view label, UnixMs now) {
    const std::optional<Period> period = label.empty() ? PeriodOf(kind, now) : ParsePeriod(kind, label);
    if (!period)
        return Error(400, kind == PeriodKind::Week ? "a week is written YYYY-Www" : "a month is written YYYY-MM");
    if (period->start > now) return Error(404, "that period has not begun");
    nlohmann::json entries = nlohmann::json::array();
    for (const VerifiedEntry& entry : store_->PeriodTop(period->board, kDailyTopEntries))
        entries.push_back(EntryJson(entry));
    nlohmann::json body = {{kind == PeriodKind::Week ? "week" : "month", period->label},
                           {"from", IsoDate(period->start)},
                           {"until", IsoDate(period->end)},
                           {"entries", std::move(entries)}};
    // The end is exclusive: at `now == period->end` the board is already archived, and "until" is
    // the date of that first instant outside the period.
    if (now < period->end) {
        body["endsInSeconds"] = (period->end - now + 999) / 1000;
        return Json(200, body, "no-cache");
    }
    body["archived"] = true;
    return Json(200, body, "public, max-age=3600");
}

// Chooses among four boards: a week's, a month's, a day's, or the all-time one when no parameter
// selects any. An empty parameter counts as absent, since QueryValue gives "" for both. A name
// without a row still gets a 200, with rank 0 and no rows.
HttpResponse DailyBoard::Rank(const HttpRequest& request, UnixMs now) {
    const std::string name = QueryValue(request.target, "name");
    if (!IsStorableName(name)) return Error(400, "the name must be 1 to 64 bytes of text");
    const std::string date = QueryValue(request.target, "date");
    const std::string week = QueryValue(request.target, "week"), month = QueryValue(request.target, "month");
    RankView view;
    if (!week.empty() || !month.empty()) {
        // Past the outer test at least one of week and month is set, so this refuses a date beside
        // either, or both together.
        if (!date.empty() || (!week.empty() && !month.empty())) return Error(400, "one board at a time");
        const PeriodKind kind = week.empty() ? PeriodKind::Month : PeriodKind::Week;
        const std::optional<Period> period = ParsePeriod(kind, week.empty() ? month : week);
        if (!period) return Error(400, week.empty() ? "a month is written YYYY-MM" : "a week is written YYYY-Www");
        if (period->start > now) return Error(404, "that period has not begun");
        view = store_->PeriodRankOf(period->board, name, kRankAround);
    } else if (date.empty()) {
        view = store_->RankOf(name, kRankAround);
    } else {
        const std::optional<UnixMs> start = DayStart(date);
        if (!start) return Error(400, "a day is written YYYY-MM-DD");
        if (*start > now) return Error(404, "that day has not begun");
        // The raw `date` can serve as the store's key because DayStart has just refused every
        // other spelling of the day.
        view = store_->RankOf(date, name, kRankAround);
    }
    nlohmann::json rows = nlohmann::json::array();
    for (const RankedEntry& row : view.rows) {
        nlohmann::json item = EntryJson(row.entry);
        item["rank"] = row.rank;
        rows.push_back(std::move(item));
    }
    return Json(200, {{"rank", view.rank}, {"rows", std::move(rows)}}, "no-cache");
}

}  // namespace lbserver
