/*
 * Builds the leaderboard page as one HTML string from answers the caller already holds: JSON
 * bodies for the verified boards and protocol text for the peer board. RenderTopPage appends the
 * head, then the sections, and the helpers write onto the end of the same `page`, so the order of
 * calls is the order on screen. A verified section whose answer failed shows a note in place of
 * its table, and the rest still renders. Names, dates, searches and error texts go through
 * EscapeHtml first, because AddNote and OpenSection append their text as it is.
 */
#include "TopPage.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include <nlohmann/json.hpp>

#include "Days.h"
#include "Tickets.h"
#include "scores/LeaderboardProtocol.h"

namespace lbserver {

namespace {

using json = nlohmann::json;

bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
    const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    return std::search(text.begin(), text.end(), part.begin(), part.end(),
                       [&](char a, char b) { return lower(a) == lower(b); }) != text.end();
}

std::string FormatTime(int milliseconds) {
    char text[32];
    // 65432 ms gives "1:05.4": 65432 / 60000 = 1 minute, 65 % 60 = 5 seconds, 654 % 10 = 4 tenths.
    // Digits below a tenth are cut, not rounded.
    std::snprintf(text, sizeof text, "%d:%02d.%d", milliseconds / 60000, milliseconds / 1000 % 60,
                  milliseconds / 100 % 10);
    return text;
}

// "3 d 4 h", "5 h 12 min", "7 min": what is left of a board's period, to the minute.
std::string FormatRemaining(int64_t seconds) {
    // A negative count is raised to 0 and reads "0 min". 100000 s is 1666 min, 27 h, 1 d, shown as
    // "1 d 3 h"; the minutes are dropped once there are days.
    const int64_t minutes = std::max<int64_t>(0, seconds) / 60, hours = minutes / 60, days = hours / 24;
    if (days > 0) return std::to_string(days) + " d " + std::to_string(hours % 24) + " h";
    if (hours > 0) return std::to_string(hours) + " h " + std::to_string(minutes % 60) + " min";
    return std::to_string(minutes) + " min";
}

constexpr std::string_view kHead = R"(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Rollguard Top 100</title>
<style>
body{font-family:sans-serif;margin:0 auto;max-width:40em;padding:0.5em;background:#111;color:#eee;line-height:1.35}
a{color:#9cf}h1{font-size:1.4em}h2{font-size:1.15em;margin:1.4em 0 0.3em}
nav ul{display:flex;flex-wrap:wrap;gap:0.2em 1em;list-style:none;padding:0;margin:0.4em 0}
form{display:flex;flex-wrap:wrap;gap:0.4em;margin:0.5em 0}input{flex:1;min-width:8em;font-size:1em;padding:0.3em}
button{font-size:1em}table{width:100%;border-collapse:collapse}th,td{padding:0.3em 0.4em}
th{text-align:left;font-weight:normal;color:#bbb;border-bottom:1px solid #666}td{border-bottom:1px solid #333}
.rank,.time{text-align:right;white-space:nowrap}td.name{word-break:break-all}td.watch{white-space:nowrap}
tr.found{background:#364}.note{color:#bbb;margin:0.3em 0}.days a{margin-right:1em}
a.play{display:inline-block;padding:0.5em 0.9em;background:#1e7a3e;color:#fff;border-radius:0.3em;font-weight:bold;text-decoration:none}
</style></head><body>
<h1>Rollguard Top 100</h1>
)";

// An error route's sentence as a sentence of the page.
std::string Sentence(std::string text) {
    if (text.empty()) return text;
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (text.back() != '.') text += '.';
    return text;
}

// The answer's JSON object when it succeeded; otherwise nothing and `trouble` says why.
std::optional<json> Succeeded(const RouteAnswer& answer, std::string& trouble) {
    // With exceptions off, bad JSON gives a discarded value, which is no object, and so ends in
    // the fallback sentence with the status. A 200 with anything but an object counts as trouble
    // too. `trouble` is left unescaped for the callers to escape.
    json body = json::parse(answer.body, nullptr, false);
    if (answer.status == 200 && body.is_object()) return body;
    if (body.is_object() && body.contains("error") && body["error"].is_string())
        trouble = Sentence(body["error"].get<std::string>());
    else trouble = "The board cannot be read now (HTTP " + std::to_string(answer.status) + ").";
    return std::nullopt;
}

std::string Text(const json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

// Adds `text` as markup, since a note may carry a link: the caller must escape what came from
// data.
void AddNote(std::string& page, std::string_view text) {
    page += "<p class=\"note\">";
    page += text;
    page += "</p>\n";
}

// The rows of a verified board's "entries", each linked to the game that made it.
void AddEntries(std::string& page, const json& body, std::string_view tableId, std::string_view labelId,
                std::string_view empty, bool gamePage) {
    const auto entries = body.find("entries");
    // Points into `body`, which must outlive the loop. Entries without a whole-number time are
    // left out before numbering, so the ranks run 1, 2, 3 with no gap.
    std::vector<const json*> rows;
    if (entries != body.end() && entries->is_array())
        for (const json& e : *entries)
            if (e.is_object() && e.contains("timeMs") && e["timeMs"].is_number_integer()) rows.push_back(&e);
    if (rows.empty()) return AddNote(page, empty);
    page += "<table id=\"";
    page += tableId;
    page += "\" aria-labelledby=\"";
    page += labelId;
    page +=
        "\">\n<thead><tr><th scope=\"col\" class=\"rank\">#</th><th scope=\"col\">Name</th>"
        "<th scope=\"col\" class=\"time\">Time</th><th scope=\"col\">Game</th></tr></thead>\n<tbody>\n";
    for (size_t i = 0; i < rows.size(); ++i) {
        const json& e = *rows[i];
        const std::string name = EscapeHtml(Text(e, "name")), id = Text(e, "id");
        page += "<tr><td class=\"rank\">" + std::to_string(i + 1) + "</td><td class=\"name\">" + name +
                "</td><td class=\"time\">" + FormatTime(e["timeMs"].get<int>()) + "</td><td class=\"watch\">";
        // The id goes into the link unescaped, which relies on IsEntryId having checked its form;
        // a row with another kind of id keeps its place with an empty cell.
        if (IsEntryId(id)) {
            page += gamePage ? "<a href=\"/?watch=" + id + "\" aria-label=\"Watch " + name + "&#39;s game\">Watch</a>"
                             : "<a href=\"/verified/v1/entries/" + id + "/replay\" download=\"" + id +
                                   ".rgr\" aria-label=\"The replay of " + name + "&#39;s game\">Replay</a>";
        }
        page += "</td></tr>\n";
    }
    page += "</tbody></table>\n";
}

// Opens a section the caller must close. The heading's id is the section's plus "-title", the name
// the tables point to with aria-labelledby.
void OpenSection(std::string& page, std::string_view id, std::string_view title) {
    page += "<section id=\"";
    page += id;
    page += "\"><h2 id=\"";
    page += id;
    page += "-title\">";
    page += title;
    page += "</h2>\n";
}

void AddDay(std::string& page, const VerifiedAnswers& answers, bool gamePage) {
    std::string trouble;
    const std::optional<json> body = Succeeded(answers.day, trouble);
    // When the answer failed, the asked day stands in, so the heading and the links to other days
    // can still be drawn.
    const std::string date = body ? Text(*body, "date") : answers.askedDay;
    const bool archived = body && body->value("archived", false);
    // An archived day, or a failed answer with a known date, is titled "The daily game"; otherwise
    // the section is headed as today's.
    OpenSection(page, "daily",
                archived || (!body && !date.empty()) ? "The daily game: " + EscapeHtml(date)
                                                     : "Today&#39;s game: " + EscapeHtml(date));
    if (!body) {
        AddNote(page, EscapeHtml(trouble));
    } else if (archived) {
        std::string note = "A past day: its board is kept as it ended.";
        // The link needs a game page to open and a seed that is an unsigned number; without both,
        // the note stands alone.
        if (gamePage && body->contains("seed") && (*body)["seed"].is_number_unsigned())
            note += " <a href=\"/?seed=" + std::to_string((*body)["seed"].get<uint64_t>()) +
                    "\">Play that day&#39;s board</a> (not ranked).";
        AddNote(page, note);
    } else {
        if (gamePage) page += "<p><a class=\"play\" href=\"/?daily=1\">Play today&#39;s game</a></p>\n";
        if (body->contains("endsInSeconds") && (*body)["endsInSeconds"].is_number_integer())
            AddNote(page, "One board for everyone today; each name&#39;s best game counts. It ends in " +
                              FormatRemaining((*body)["endsInSeconds"].get<int64_t>()) + " (00:00 UTC).");
    }
    if (body)
        AddEntries(page, *body, "daily-board", "daily-title",
                   archived ? "No verified game on that day." : "No verified game yet today.", gamePage);

    // DayStart gives nothing for text that is no day, and then no links appear. Otherwise one
    // kDayMs back or forward names the neighbour: 2026-03-01 leads back to 2026-02-28.
    if (const std::optional<UnixMs> start = DayStart(date)) {
        page += "<p class=\"days\"><a rel=\"prev\" href=\"/top?day=" + DayOf(*start - kDayMs) + "#daily\">&larr; " +
                DayOf(*start - kDayMs) + "</a>";
        // Today's board gets no link to a next day. A failed answer gets the forward link and the
        // way back to today, so the reader is not stuck.
        if (archived || !body)
            page += "<a rel=\"next\" href=\"/top?day=" + DayOf(*start + kDayMs) + "#daily\">" + DayOf(*start + kDayMs) +
                    " &rarr;</a><a href=\"/top#daily\">Today</a>";
        page += "</p>\n";
    }
    page +=
        "<form method=\"get\" action=\"/top#daily\"><label for=\"day\">Another day</label><input type=\"date\" "
        "id=\"day\" name=\"day\" value=\"" +
        EscapeHtml(date) + "\"><button type=\"submit\">Show</button></form>\n</section>\n";
}

void AddPeriod(std::string& page, const RouteAnswer& answer, std::string_view id, std::string_view title,
               const char* labelKey, bool gamePage) {
    std::string trouble;
    const std::optional<json> body = Succeeded(answer, trouble);
    const std::string label = body ? Text(*body, labelKey) : "";
    OpenSection(page, id, std::string(title) + (label.empty() ? "" : ": " + EscapeHtml(label)));
    if (!body) {
        AddNote(page, EscapeHtml(trouble));
    } else {
        if (body->contains("endsInSeconds") && (*body)["endsInSeconds"].is_number_integer())
            AddNote(page, "It resets in " + FormatRemaining((*body)["endsInSeconds"].get<int64_t>()) + ".");
        // The strings built here are temporaries passed as views; they live until the call
        // returns, and AddEntries keeps none of them.
        AddEntries(page, *body, std::string(id) + "-board", std::string(id) + "-title", "No verified game yet.",
                   gamePage);
    }
    page += "</section>\n";
}

void AddPeer(std::string& page, std::string_view rowsText, std::string_view search, bool titled) {
    // Text that does not parse gives no rows, so the page shows the empty board. The list comes
    // sorted, and a rank is the index plus 1.
    const std::vector<lbproto::Score> rows = lbproto::ToListHighToLow(rowsText).value_or(std::vector<lbproto::Score>{});
    if (titled) OpenSection(page, "peer", "Top 100");
    page +=
        "<form method=\"get\" action=\"/top#peer\"><input type=\"search\" name=\"name\" placeholder=\"Your name\" "
        "value=\"";
    page += EscapeHtml(search);
    page += "\" aria-label=\"Name\"><button type=\"submit\">Find</button></form>\n";

    std::vector<size_t> found;
    // Collects indexes into the full list, so a match keeps its rank there: index 6 is reported as
    // #7. With an empty search the loop does not run; it would match every non-empty name.
    for (size_t i = 0; i < rows.size() && !search.empty(); ++i) {
        if (ContainsIgnoringCase(rows[i].playerName, search)) found.push_back(i);
    }
    if (!search.empty()) {
        page += "<p id=\"result\">";
        if (found.empty()) {
            page += "No score for &quot;" + EscapeHtml(search) + "&quot;.";
        } else {
            // The sentence stops after 20 matches; the table below still marks all of them.
            for (size_t k = 0; k < found.size() && k < 20; ++k) {
                if (k) page += "; ";
                page += EscapeHtml(rows[found[k]].playerName) + " is #" + std::to_string(found[k] + 1);
            }
        }
        page += "</p>\n";
    }
    if (rows.empty()) {
        page += "<p id=\"empty\">No scores yet.</p>\n";
    } else {
        // The heading "peer-title" exists only when the section was opened above, so the untitled
        // table must not refer to it.
        page += titled ? "<table id=\"board\" aria-labelledby=\"peer-title\">\n" : "<table id=\"board\">\n";
        page +=
            "<thead><tr><th scope=\"col\" class=\"rank\">#</th><th scope=\"col\">Name</th>"
            "<th scope=\"col\" class=\"time\">Time</th></tr></thead>\n<tbody>\n";
        for (size_t i = 0; i < rows.size(); ++i) {
            const bool marked = std::find(found.begin(), found.end(), i) != found.end();
            page += marked ? "<tr class=\"found\">" : "<tr>";
            page += "<td class=\"rank\">" + std::to_string(i + 1) + "</td><td class=\"name\">" +
                    EscapeHtml(rows[i].playerName) + "</td><td class=\"time\">" + FormatTime(rows[i].score) +
                    "</td></tr>\n";
        }
        page += "</tbody></table>\n";
    }
    if (titled) page += "</section>\n";
}

}  // namespace

std::string EscapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // One pass over the characters, so the ampersand of an entity just written is not escaped
    // again. Both quote marks are covered, so the result fits attribute values as well as text.
    // Text already escaped must not come through a second time, or its ampersands would be escaped
    // once more.
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

// Gives the route to ask for: "daily" with no day, "daily/2026-01-02" for that day, nothing for
// text that is no day. The text joins the route only after DayStart has accepted it.
std::optional<std::string> DailyRouteFor(std::string_view day) {
    if (day.empty()) return "daily";
    if (!DayStart(day)) return std::nullopt;
    return "daily/" + std::string(day);
}

std::string RenderTopPage(const TopPageContent& content) {
    std::string page(kHead);
    // A service whose verified board keeps no daily board answers 404 for the current week.
    const bool periods = content.verified && content.verified->week.status != 404;
    if (content.verified) {
        page += "<nav aria-label=\"Boards\"><ul>";
        if (periods)
            page +=
                "<li><a href=\"#daily\">Daily</a></li><li><a href=\"#week\">Week</a></li>"
                "<li><a href=\"#month\">Month</a></li>";
        page += "<li><a href=\"#alltime\">All time</a></li><li><a href=\"#peer\">Top 100</a></li></ul></nav>\n";
        AddNote(page, content.gamePage ? "Every game on the verified boards was played again by the service before it "
                                         "counted: Watch plays it here."
                                       : "Every game on the verified boards was played again by the service before it "
                                         "counted: its replay plays in the game.");
        // The menu above uses the same test, so its links and the sections agree. The all-time
        // board does not depend on it.
        if (periods) {
            AddDay(page, *content.verified, content.gamePage);
            AddPeriod(page, content.verified->week, "week", "This week", "week", content.gamePage);
            AddPeriod(page, content.verified->month, "month", "This month", "month", content.gamePage);
        }
        AddPeriod(page, content.verified->allTime, "alltime", "All time, verified", "", content.gamePage);
    }
    // Beside the verified boards this one needs a section and heading of its own; alone, it stands
    // under the page title.
    AddPeer(page, content.peerRows, content.search, content.verified.has_value());
    page += "</body></html>\n";
    return page;
}

}  // namespace lbserver
