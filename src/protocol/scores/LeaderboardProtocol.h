#pragma once
// The text protocol of the leaderboard service: one row record shared by the game's client and the
// service, the escaping of a name in a request path, and the parsing of a reply body.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lbproto {

// One leaderboard row. On the service side dateString holds the raw date text of the row;
// after ParseRows it holds the display form made by MakeDateStringBeautiful.
struct Score {
    std::string playerName;
    int score = 0;  // Played time in whole milliseconds.
    int seconds = 0;
    std::string country;
    std::string dateString;
};

// s without any "/" or "|".
std::string Clean(std::string_view s);

// Byte-wise escaping of a UTF-8 name for a request path: space as "+", reserved, control and
// non-ASCII bytes as "%" and two lower-case hex digits.
std::string EscapeName(std::string_view utf8);

// "M/D/YYYY h:mm:ss" -> "DD/MM/YY". Never fails: an empty date part gives "", missing parts count
// as empty and the year contributes whichever of its 3rd and 4th characters exist.
std::string MakeDateStringBeautiful(std::string_view uglyDateTime);

// A decimal 32-bit integer with optional sign and surrounding white space; nothing when invalid.
std::optional<int> ParseInt32(std::string_view text);

// Rows of a reply body in line order; nothing when the body has no non-empty line.
std::optional<std::vector<Score>> ParseRows(std::string_view body);

// ParseRows sorted by score, highest first (equal scores keep their reply order).
std::optional<std::vector<Score>> ToListHighToLow(std::string_view body);

// One row as the service writes it: "name|score|seconds|country|date", no line feed.
std::string FormatRow(const Score& row);

// Every row followed by "\n".
std::string FormatRows(std::span<const Score> rows);

}  // namespace lbproto
