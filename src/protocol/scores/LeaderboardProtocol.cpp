/*
 * Converts leaderboard rows between '|'-separated text lines and Score records, and prepares names
 * for a request path. A reply goes through ToListHighToLow to ParseRows, which splits it into
 * lines and hands each non-empty one to ParseRow; a malformed number there becomes 0 instead of
 * rejecting the row. FormatRow and FormatRows write the same field order in the other direction.
 * The functions share no state and depend only on their arguments.
 */
#include "scores/LeaderboardProtocol.h"

#include <algorithm>
#include <cstdint>

namespace lbproto {

namespace {

bool IsIntegerSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// '%' and '+' are reserved too, so a literal one cannot be mistaken for an escape. A space gives
// false here, because EscapeName handles it first.
bool IsEscapedByte(unsigned char b) {
    if (b < 0x20 || b > 0x7E) return true;
    constexpr std::string_view reserved = "!\"#$%&'+,/:;<=>?@[\\]^`{|}";
    return reserved.find(static_cast<char>(b)) != std::string_view::npos;
}

// Splits at every separator; empty pieces are kept.
std::vector<std::string_view> Split(std::string_view s, char separator) {
    // The pieces point into the caller's text. There is at least one even for empty input, so
    // callers read element 0 unchecked.
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = s.find(separator, start);
        if (end == std::string_view::npos) {
            parts.push_back(s.substr(start));
            return parts;
        }
        parts.push_back(s.substr(start, end - start));
        start = end + 1;
    }
}

std::string PadToTwo(std::string_view part) {
    std::string padded(part);
    if (padded.size() == 1) padded.insert(padded.begin(), '0');
    return padded;
}

// Missing fields keep their defaults and extra ones are ignored: "A|1200|x" gives score 1200,
// seconds 0, no country and no date.
Score ParseRow(std::string_view line) {
    const std::vector<std::string_view> f = Split(line, '|');
    Score row;
    row.playerName = std::string(f[0]);
    if (f.size() >= 2) row.score = ParseInt32(f[1]).value_or(0);
    if (f.size() >= 3) row.seconds = ParseInt32(f[2]).value_or(0);
    if (f.size() >= 4) row.country = std::string(f[3]);
    row.dateString = MakeDateStringBeautiful(f.size() >= 5 ? f[4] : std::string_view());
    return row;
}

}  // namespace

std::string Clean(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (c != '/' && c != '|') out.push_back(c);
    }
    return out;
}

std::string EscapeName(std::string_view utf8) {
    constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(utf8.size() * 3);
    for (char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        if (b == ' ') {
            out.push_back('+');
        } else if (IsEscapedByte(b)) {
            out.push_back('%');
            out.push_back(hex[b >> 4]);
            out.push_back(hex[b & 0x0F]);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// "3/7/2015 4:05:06" is cut at the space, split into 3, 7 and 2015, and returned as "07/03/15". A
// two-digit year gives nothing after the last slash.
std::string MakeDateStringBeautiful(std::string_view uglyDateTime) {
    const std::string_view date = uglyDateTime.substr(0, uglyDateTime.find(' '));
    if (date.empty()) return {};
    const std::vector<std::string_view> p = Split(date, '/');
    const std::string_view month = p[0];
    const std::string_view day = p.size() > 1 ? p[1] : std::string_view();
    const std::string_view year = p.size() > 2 ? p[2] : std::string_view();
    const std::string_view shortYear = year.size() > 2 ? year.substr(2, 2) : std::string_view();
    return PadToTwo(day) + "/" + PadToTwo(month) + "/" + std::string(shortYear);
}

std::optional<int> ParseInt32(std::string_view text) {
    while (!text.empty() && IsIntegerSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsIntegerSpace(text.back())) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // Stopping here keeps long digit strings from overflowing the 64-bit value. 2147483648
        // still passes, since it is valid after a minus sign; the range test below refuses it
        // without one.
        if (value > std::int64_t{INT32_MAX} + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
    return static_cast<int>(value);
}

std::optional<std::vector<Score>> ParseRows(std::string_view body) {
    std::vector<Score> rows;
    for (std::string_view line : Split(body, '\n')) {
        if (!line.empty()) rows.push_back(ParseRow(line));
    }
    if (rows.empty()) return std::nullopt;
    return rows;
}

std::optional<std::vector<Score>> ToListHighToLow(std::string_view body) {
    std::optional<std::vector<Score>> rows = ParseRows(body);
    if (rows) {
        std::stable_sort(rows->begin(), rows->end(), [](const Score& a, const Score& b) { return a.score > b.score; });
    }
    return rows;
}

// The date has to be the raw text, because ParseRow converts it again: the display form "07/03/15"
// would come back as "03/07/".
std::string FormatRow(const Score& row) {
    std::string line = row.playerName;
    line += '|';
    line += std::to_string(row.score);
    line += '|';
    line += std::to_string(row.seconds);
    line += '|';
    line += row.country;
    line += '|';
    line += row.dateString;
    return line;
}

// ParseRows skips the empty piece after the last line feed, and gives nothing for the empty text
// of no rows.
std::string FormatRows(std::span<const Score> rows) {
    std::string text;
    for (const Score& row : rows) {
        text += FormatRow(row);
        text += '\n';
    }
    return text;
}

}  // namespace lbproto
