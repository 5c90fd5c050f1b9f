#pragma once
// GET /top: the boards as one plain HTML page, readable on a phone and complete without scripts:
// the day's verified board (or a past day's), this week's, this month's and the all-time verified
// boards, each verified row linked to the game's page that plays it, and the peer Top 100 with a
// name search.

#include <optional>
#include <string>
#include <string_view>

namespace lbserver {

// `&`, `<`, `>`, `"` and `'` as entities.
std::string EscapeHtml(std::string_view text);

// One answer of a verified board's route, as the route gave it (JSON, or an error's JSON).
struct RouteAnswer {
    int status = 0;
    std::string body;
};

// The verified boards the page shows, each its route's answer.
struct VerifiedAnswers {
    RouteAnswer day;       // daily, or daily/<day> for a past day
    RouteAnswer week;      // week
    RouteAnswer month;     // month
    RouteAnswer allTime;   // top
    std::string askedDay;  // "" for today's board; else the past day asked for, YYYY-MM-DD
};

struct TopPageContent {
    std::string_view peerRows;                // the peer board's rows text (its list reply)
    std::string_view search;                  // may be empty
    std::optional<VerifiedAnswers> verified;  // none: the service keeps no verified board
    bool gamePage = false;  // the service serves the game's page: rows are watched there, today's game played
};

// The page. `search` marks the peer rows whose name contains it, ignoring ASCII case, and says
// their ranks at the top of that board.
std::string RenderTopPage(const TopPageContent& content);

// The `day` the page is asked for as the daily route's path: "daily" for none, "daily/<day>" for
// a valid date; nothing for anything else.
std::optional<std::string> DailyRouteFor(std::string_view day);

}  // namespace lbserver
