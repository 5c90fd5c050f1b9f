// The dump key of the verified board: whether the service offers it, the ticket in hand, the game
// played now, the last sent game's status, which board the Top 100 shows, the watched replay's
// download and the board's requests (tickets masked); the list in view (all time, week, month or
// the day's), the day's game and board, and the player's rank when the list does not show the name.
#include <nlohmann/json.hpp>

#include "app/dump/Dump.h"
#include "scores/VerifiedBoard.h"

namespace {

using nlohmann::json;

const char* TicketName(VerifiedBoard::Ticket t) {
    switch (t) {
        case VerifiedBoard::Ticket::Asking: return "asking";
        case VerifiedBoard::Ticket::Held: return "held";
        default: return "none";
    }
}

const char* GameName(VerifiedBoard::Game g) {
    switch (g) {
        case VerifiedBoard::Game::Starting: return "starting";
        case VerifiedBoard::Game::Started: return "started";
        case VerifiedBoard::Game::Sending: return "sending";
        case VerifiedBoard::Game::Sent: return "sent";
        default: return "unverified";
    }
}

const char* WatchName(VerifiedBoard::Watching w) {
    switch (w) {
        case VerifiedBoard::Watching::Loading: return "loading";
        case VerifiedBoard::Watching::Ready: return "ready";
        case VerifiedBoard::Watching::Failed: return "failed";
        default: return "none";
    }
}

const char* ViewName(VerifiedBoard::View v) {
    switch (v) {
        case VerifiedBoard::View::Week: return "week";
        case VerifiedBoard::View::Month: return "month";
        case VerifiedBoard::View::Day: return "day";
        default: return "all";
    }
}

const char* DailyName(VerifiedBoard::Daily d) {
    switch (d) {
        case VerifiedBoard::Daily::Asking: return "asking";
        case VerifiedBoard::Daily::Ready: return "ready";
        case VerifiedBoard::Daily::Playing: return "playing";
        case VerifiedBoard::Daily::NotOffered: return "not offered";
        case VerifiedBoard::Daily::Refused: return "refused";
        case VerifiedBoard::Daily::NoReply: return "no reply";
        default: return "none";
    }
}

json RowsOf(const std::vector<VerifiedBoard::Entry>& rows) {
    json out = json::array();
    for (const VerifiedBoard::Entry& e : rows) {
        json row = {{"id", e.id}, {"name", e.name}, {"timeMs", e.timeMs}};
        if (e.rank > 0) row["rank"] = e.rank;
        out.push_back(std::move(row));
    }
    return out;
}

json YourRankOf(const VerifiedBoard* v) {
    if (!v || !v->YourRank()) return nullptr;
    return {{"rank", v->YourRank()->rank}, {"rows", RowsOf(v->YourRank()->rows)}};
}

void Verified(json& out) {
    // A board the service does not offer shows as no board at all: the dump is the same as a
    // run that never asked (a replay played, for one).
    const VerifiedBoard* active = VerifiedBoard::Active();
    const VerifiedBoard* v = active && active->Offered() ? active : nullptr;
    json entry = {{"offered", v && v->Offered()},
                  {"ticket", v ? TicketName(v->TicketState()) : "none"},
                  {"game", v ? GameName(v->GameState()) : "unverified"},
                  {"status", v ? v->LastStatus() : ""},
                  {"reason", v ? v->LastReason() : ""},
                  {"rank", v ? v->LastRank() : 0},
                  {"board", v && v->Shown() ? "verified" : "peer"},
                  {"entries", v && v->Top() ? static_cast<int>(v->Top()->size()) : 0},
                  {"watch", v ? WatchName(v->WatchState()) : "none"},
                  {"requests", v ? json(v->Sent()) : json::array()},
                  {"view", v ? ViewName(v->ShownView()) : "all"},
                  {"listFailed", v && v->TopFailed()},
                  {"day", v ? v->Day() : ""},
                  {"daily", v ? DailyName(v->DailyState()) : "none"},
                  {"dailyGame", v && v->DailyGame()},
                  {"dayRows", v && v->DayRows() ? RowsOf(*v->DayRows()) : json::array()},
                  {"yourRank", YourRankOf(v)}};
    out["verified"] = std::move(entry);
}

}  // namespace

void AddVerifiedDump(Dump::Sections& sections) { sections.emplace_back("verified", Verified); }
