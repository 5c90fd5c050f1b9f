// Any reply body: the rows follow the non-empty lines, the sort is a stable permutation best
// first, integers read back in their canonical form, and formatted rows parse back the same.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "scores/LeaderboardProtocol.h"

namespace {

// The views point into `body` and are cut independently of ParseRows, to check it against. Empty
// lines are skipped: "a\n\nb\n" gives "a" and "b". When `start` equals the size, one last turn
// adds nothing and ends the loop.
std::vector<std::string_view> Lines(std::string_view body) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start <= body.size()) {
        size_t end = body.find('\n', start);
        if (end == std::string_view::npos) end = body.size();
        if (end > start) lines.push_back(body.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Drops `index` fields from the front, then takes the text up to the next bar, or the rest when
// there is none: index 1 of "bob|12|3" is "12". A field that is not there comes back empty.
std::string_view Field(std::string_view line, int index) {
    for (int i = 0; i < index; ++i) {
        const size_t bar = line.find('|');
        if (bar == std::string_view::npos) return {};
        line.remove_prefix(bar + 1);
    }
    return line.substr(0, line.find('|'));
}

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The decimal digits an accepted integer text stands for: no space, no "+", no leading zero.
std::string Canonical(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    std::string sign;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        if (text.front() == '-') sign = "-";
        text.remove_prefix(1);
    }
    while (text.size() > 1 && text.front() == '0') text.remove_prefix(1);
    // "-007" becomes "-7", while "-0" drops its sign, because std::to_string never writes a
    // negative zero.
    return text == "0" ? "0" : sign + std::string(text);
}

// A field that ParseInt32 refuses must have become 0 in the row; an accepted one must give the
// row's number and print back as its canonical digits.
void CheckInteger(std::string_view field, int value) {
    const std::optional<int> parsed = lbproto::ParseInt32(field);
    if (parsed) {
        FUZZ_CHECK(*parsed == value);
        FUZZ_CHECK(std::to_string(*parsed) == Canonical(field));
    } else {
        FUZZ_CHECK(value == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string_view> lines = Lines(body);
    const auto rows = lbproto::ParseRows(body);
    // Parsing fails only for a body with no non-empty line, so "\n\n" is refused but a lone "|" is
    // one row.
    FUZZ_CHECK(rows.has_value() == !lines.empty());
    if (!rows) {
        FUZZ_CHECK(!lbproto::ToListHighToLow(body));
        return 0;
    }
    FUZZ_CHECK(rows->size() == lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const lbproto::Score& row = (*rows)[i];
        // The bars tell which fields exist: "bob|12" has one, so its score is checked against
        // "12", and its seconds, country and date against empty text.
        const size_t bars = static_cast<size_t>(std::count(lines[i].begin(), lines[i].end(), '|'));
        FUZZ_CHECK(row.playerName == Field(lines[i], 0));
        FUZZ_CHECK(row.playerName.find_first_of("|\n") == std::string::npos);
        CheckInteger(bars >= 1 ? Field(lines[i], 1) : "", row.score);
        CheckInteger(bars >= 2 ? Field(lines[i], 2) : "", row.seconds);
        FUZZ_CHECK(row.country == (bars >= 3 ? Field(lines[i], 3) : ""));
        FUZZ_CHECK(row.dateString == lbproto::MakeDateStringBeautiful(bars >= 4 ? Field(lines[i], 4) : ""));
    }

    const auto sorted = lbproto::ToListHighToLow(body);
    FUZZ_CHECK(sorted && sorted->size() == rows->size());
    // Stable: rows of equal scores keep their line order.
    std::vector<size_t> order(rows->size());
    // Indices are sorted rather than rows, so ties can be traced to their lines: scores 5, 9, 5
    // must give the order 1, 0, 2.
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return (*rows)[a].score > (*rows)[b].score; });
    for (size_t i = 0; i < order.size(); ++i) {
        const lbproto::Score& expected = (*rows)[order[i]];
        FUZZ_CHECK((*sorted)[i].score == expected.score);
        FUZZ_CHECK((*sorted)[i].playerName == expected.playerName);
        FUZZ_CHECK((*sorted)[i].dateString == expected.dateString);
    }

    // What the service writes parses back to the same rows.
    const auto again = lbproto::ParseRows(lbproto::FormatRows(*rows));
    FUZZ_CHECK(again && again->size() == rows->size());
    // The date is not compared: each parse puts it through MakeDateStringBeautiful, so a second
    // pass need not give the same text.
    for (size_t i = 0; i < rows->size(); ++i) {
        FUZZ_CHECK((*again)[i].playerName == (*rows)[i].playerName);
        FUZZ_CHECK((*again)[i].score == (*rows)[i].score);
        FUZZ_CHECK((*again)[i].seconds == (*rows)[i].seconds);
        FUZZ_CHECK((*again)[i].country == (*rows)[i].country);
    }
    return 0;
}
