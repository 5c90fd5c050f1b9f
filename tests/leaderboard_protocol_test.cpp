/*
 * Checks the text rules of the leaderboard exchange in both directions. On the way out a name is
 * cleaned and then escaped for a URL. On the way in a reply body is split into lines and
 * bar-separated fields, and its numbers and dates are converted. Many tests walk a table of inputs
 * and expected outputs with EXPECT, so one run can show several wrong entries. The later tests
 * join the steps: sorting a body, ignoring blank lines, and reading back rows that were formatted.
 */
#include "scores/LeaderboardProtocol.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

namespace {

using lbproto::Score;

// Slash and bar are dropped without a substitute, since they separate path segments and row
// fields. A backslash stays, so "a|b/c\d" becomes "abc\d".
TEST(LeaderboardProtocol, CleanRemovesSlashesAndBars) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"Ann /Bo|b", "Ann Bob"}, {"///|||", ""}, {"", ""}, {"a|b/c\\d", "abc\\d"}, {"Jöran", "Jöran"},
    };
    for (const auto& c : cases) EXPECT_EQ(lbproto::Clean(c.in), c.out) << c.in;
}

// A space becomes '+', so a real plus must go out as %2b to stay distinct. Hex digits are lower
// case, and text beyond ASCII is escaped per byte, not per character. The control-byte entry
// states its length, 6, because it starts with a NUL, where a plain literal would end.
TEST(LeaderboardProtocol, EscapeNameByteByByte) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"Ann B", "Ann+B"},
        {"  ", "++"},
        {"Ann+B", "Ann%2bB"},
        {"!\"#$%&'+,/:;<=>?@[\\]^`{|}", "%21%22%23%24%25%26%27%2b%2c%2f%3a%3b%3c%3d%3e%3f%40%5b%5c%5d%5e%60%7b%7c%7d"},
        {"AZaz09-._~()*", "AZaz09-._~()*"},
        {"\xC3\xA9", "%c3%a9"},         // é as its two UTF-8 bytes.
        {"\xE2\x82\xAC", "%e2%82%ac"},  // €
        {std::string("\x00\x01\t\n\x1F\x7F", 6), "%00%01%09%0a%1f%7f"},
        {"\xFF", "%ff"},
    };
    for (const auto& c : cases) EXPECT_EQ(lbproto::EscapeName(c.in), c.out) << c.in;
}

TEST(LeaderboardProtocol, CleanThenEscapeGivesTheWireName) {
    EXPECT_EQ(lbproto::EscapeName(lbproto::Clean("Ann /Bo|b")), "Ann+Bob");
}

// Text from the first space on is dropped, then month and day swap places, each padded to two
// digits unless empty. The year gives its third and fourth characters: "2019" gives "19", "201"
// gives "1", "20" gives nothing, and "89012" gives "01".
TEST(LeaderboardProtocol, MakeDateStringBeautiful) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"3/7/2019 10:15:00", "07/03/19"},
        {"12/25/2018 9:01:02", "25/12/18"},
        {"1/2/2020", "02/01/20"},
        {"12/23/2026 2:17:18 PM", "23/12/26"},
        {"03/07/2019 1:00:00 AM", "07/03/19"},
        {"3/7/2019/extra", "07/03/19"},
        // Malformed dates still give a result built from the characters there are.
        {"", ""},
        {" 10:15:00", ""},
        {"abc", "/abc/"},
        {"3/7", "07/03/"},
        {"3/7/", "07/03/"},
        {"3/7/20", "07/03/"},
        {"3/7/201", "07/03/1"},
        {"//", "//"},
        {"123/4567/89012", "4567/123/01"},
    };
    for (const auto& c : cases) EXPECT_EQ(lbproto::MakeDateStringBeautiful(c.in), c.out) << '"' << c.in << '"';
}

// White space may surround the number but not follow the sign. Leading zeros don't count towards
// the range, so a long run of them before 2147483647 still parses, while 2147483648 gives nullopt
// instead of wrapping.
TEST(LeaderboardProtocol, ParseInt32AcceptsSignAndSpaceWithinRange) {
    const struct {
        std::string in;
        std::optional<int> out;
    } cases[] = {
        {"42", 42},
        {" 42 ", 42},
        {"\t7\r\n", 7},
        {"+42", 42},
        {"-42", -42},
        {"007", 7},
        {"0", 0},
        {"-0", 0},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"00000000000000002147483647", INT_MAX},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"4 2", std::nullopt},
        {"- 4", std::nullopt},
        {"1.5", std::nullopt},
        {"0x10", std::nullopt},
        {"abc", std::nullopt},
        {"12abc", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(lbproto::ParseInt32(c.in), c.out) << '"' << c.in << '"';
}

// A bad or missing number becomes 0 and a missing text becomes empty, so a line is never dropped
// for its content here. "Big|2147483648|-2147483648" gives score 0, because it is one past
// INT_MAX, but seconds INT_MIN, which still fits. Even the server's refusal text becomes a row,
// with the text as its name.
TEST(LeaderboardProtocol, ParseRowsFieldByField) {
    const struct {
        std::string line;
        Score row;
    } cases[] = {
        {"Anna|83456|83|ES|3/7/2019 10:15:00", {"Anna", 83456, 83, "ES", "07/03/19"}},
        {"Zed|abc|7|X|1/2/2020", {"Zed", 0, 7, "X", "02/01/20"}},
        {"OnlyName", {"OnlyName", 0, 0, "", ""}},
        {"Two|15", {"Two", 15, 0, "", ""}},
        {"Three|15|x", {"Three", 15, 0, "", ""}},
        {"Four|15|1|SE", {"Four", 15, 1, "SE", ""}},
        {"|5||", {"", 5, 0, "", ""}},
        {"Extra|1| 2 ||1/2/2020 1:00|more|fields", {"Extra", 1, 2, "", "02/01/20"}},
        {"Big|2147483648|-2147483648", {"Big", 0, INT_MIN, "", ""}},
        {"ERROR SAME REQUEST WITHIN A SECOND", {"ERROR SAME REQUEST WITHIN A SECOND", 0, 0, "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto rows = lbproto::ParseRows(c.line);
        ASSERT_TRUE(rows.has_value());
        ASSERT_EQ(rows->size(), 1u);
        const Score& got = rows->front();
        EXPECT_EQ(got.playerName, c.row.playerName);
        EXPECT_EQ(got.score, c.row.score);
        EXPECT_EQ(got.seconds, c.row.seconds);
        EXPECT_EQ(got.country, c.row.country);
        EXPECT_EQ(got.dateString, c.row.dateString);
    }
}

// An absent list, not an empty one, is the result for a body without rows.
TEST(LeaderboardProtocol, NoListWithoutANonEmptyLine) {
    for (const char* body : {"", "\n", "\n\n\n"}) {
        EXPECT_FALSE(lbproto::ParseRows(body).has_value()) << '"' << body << '"';
        EXPECT_FALSE(lbproto::ToListHighToLow(body).has_value()) << '"' << body << '"';
    }
}

TEST(LeaderboardProtocol, ToListHighToLowSortsBestFirst) {
    const std::string body = "Anna|83456|83|ES|3/7/2019 10:15:00\nBo+Ek|120500|120|SE|12/25/2018 9:01:02";
    const auto rows = lbproto::ToListHighToLow(body);
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 2u);
    // The plus comes back as it was sent; parsing does not turn it into a space.
    EXPECT_EQ((*rows)[0].playerName, "Bo+Ek");
    EXPECT_EQ((*rows)[0].score, 120500);
    EXPECT_EQ((*rows)[0].dateString, "25/12/18");
    EXPECT_EQ((*rows)[1].playerName, "Anna");
    EXPECT_EQ((*rows)[1].dateString, "07/03/19");
}

TEST(LeaderboardProtocol, BlankLinesAndTrailingLineFeedsChangeNothing) {
    const std::string plain = "A|3\nB|-1\nC|2147483647\nD|3";
    const std::string padded = "\n\nA|3\n\nB|-1\nC|2147483647\n\n\nD|3\n\n";
    const auto a = lbproto::ToListHighToLow(plain);
    const auto b = lbproto::ToListHighToLow(padded);
    // Both must hold a value before they are dereferenced below.
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->size(), 4u);
    ASSERT_EQ(b->size(), 4u);
    const std::vector<std::string> order = {"C", "A", "D", "B"};  // Equal scores keep their line order.
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ((*a)[i].playerName, order[i]);
        EXPECT_EQ((*b)[i].playerName, order[i]);
        EXPECT_EQ((*a)[i].score, (*b)[i].score);
    }
}

TEST(LeaderboardProtocol, FormattedRowsParseBack) {
    const std::vector<Score> rows = {
        {"Ann+B", 83456, 83, "", "3/7/2019 10:15:00 AM"},
        {"Jöran", 2147483647, 2147483, "SE", "12/25/2018 9:01:02 PM"},
        {"x", 0, 0, "", ""},
    };
    const std::string text = lbproto::FormatRows(rows);
    // The empty country still takes its place, which leaves two bars in a row before the date.
    EXPECT_EQ(text.substr(0, text.find('\n')), "Ann+B|83456|83||3/7/2019 10:15:00 AM");
    EXPECT_EQ(text.back(), '\n');
    const auto parsed = lbproto::ParseRows(text);
    ASSERT_TRUE(parsed.has_value());
    ASSERT_EQ(parsed->size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ((*parsed)[i].playerName, rows[i].playerName);
        EXPECT_EQ((*parsed)[i].score, rows[i].score);
        EXPECT_EQ((*parsed)[i].seconds, rows[i].seconds);
        EXPECT_EQ((*parsed)[i].country, rows[i].country);
        // The date is the one field that does not survive the round trip, since parsing shortens
        // it to day, month and two-digit year.
        EXPECT_EQ((*parsed)[i].dateString, lbproto::MakeDateStringBeautiful(rows[i].dateString));
    }
}

}  // namespace
