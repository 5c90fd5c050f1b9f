/*
 * Builds the board page as one string from the service's list text: a search form, an optional
 * line of results and the table. Matches are collected once as row indexes, which then give both
 * the ranks in that line and the highlighted rows. Ranks are positions in the parsed list, so they
 * depend on it being ordered from high to low. Names and the search text come from outside and
 * pass through the escaping before they enter the page.
 */
#include "TopPage.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "scores/LeaderboardProtocol.h"

namespace lbserver {

namespace {

bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
    // The cast matters because tolower is undefined for negative char values, which bytes of UTF-8
    // names can be.
    const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    return std::search(text.begin(), text.end(), part.begin(), part.end(),
                       [&](char a, char b) { return lower(a) == lower(b); }) != text.end();
}

std::string FormatTime(int milliseconds) {
    char text[32];
    // Tenths are cut, not rounded: 75480 gives "1:15.4". Minutes do not roll over into hours, so
    // 3600000 gives "60:00.0".
    std::snprintf(text, sizeof text, "%d:%02d.%d", milliseconds / 60000, milliseconds / 1000 % 60,
                  milliseconds / 100 % 10);
    return text;
}

constexpr std::string_view kHead = R"(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Rollguard Top 100</title>
<style>
body{font-family:sans-serif;margin:0 auto;max-width:40em;padding:0.5em;background:#111;color:#eee}
h1{font-size:1.4em}form{display:flex;gap:0.4em;margin:0.5em 0}input{flex:1;font-size:1em;padding:0.3em}
button{font-size:1em}table{width:100%;border-collapse:collapse}td{padding:0.25em 0.4em;border-bottom:1px solid #333}
td.rank,td.time{text-align:right;white-space:nowrap}td.name{word-break:break-all}tr.found{background:#364}
</style></head><body>
<h1>Rollguard Top 100</h1>
)";

}  // namespace

std::string EscapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Each input character is looked at once, so the ampersands of added entities are not escaped
    // again.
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

std::string RenderTopPage(std::string_view rowsText, std::string_view search) {
    // Text that cannot be parsed is treated as an empty board, and the page then says there are no
    // scores yet.
    const std::vector<lbproto::Score> rows = lbproto::ToListHighToLow(rowsText).value_or(std::vector<lbproto::Score>{});
    std::string page(kHead);
    page +=
        "<form method=\"get\" action=\"/top\"><input type=\"search\" name=\"name\" placeholder=\"Your name\" value=\"";
    // This lands inside a quoted attribute, where a raw quote would end the value early.
    page += EscapeHtml(search);
    page += "\" aria-label=\"Name\"><button type=\"submit\">Find</button></form>\n";

    std::vector<size_t> found;
    // An empty search must collect nothing, as an empty part is found in any name that has
    // characters.
    for (size_t i = 0; i < rows.size() && !search.empty(); ++i) {
        if (ContainsIgnoringCase(rows[i].playerName, search)) found.push_back(i);
    }
    if (!search.empty()) {
        page += "<p id=\"result\">";
        if (found.empty()) {
            page += "No score for &quot;" + EscapeHtml(search) + "&quot;.";
        } else {
            // Names at most 20 matches to keep the line short; the table below still marks every
            // one.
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
        page += "<table id=\"board\">\n";
        for (size_t i = 0; i < rows.size(); ++i) {
            const bool marked = std::find(found.begin(), found.end(), i) != found.end();
            page += marked ? "<tr class=\"found\">" : "<tr>";
            page += "<td class=\"rank\">" + std::to_string(i + 1) + "</td><td class=\"name\">" +
                    EscapeHtml(rows[i].playerName) + "</td><td class=\"time\">" + FormatTime(rows[i].score) +
                    "</td></tr>\n";
        }
        page += "</table>\n";
    }
    page += "</body></html>\n";
    return page;
}

}  // namespace lbserver
