// The boards' page at /top: what it shows for each state of the verified boards (names escaped
// everywhere, empty boards, a day with no game, a service without the verified or the daily
// board), and the page as the service serves it beside a verified board with its daily games.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "DailyStore.h"
#include "Days.h"
#include "PostgresFixture.h"
#include "TopPage.h"
#include "VerifiedBoardRig.h"
#include "scores/LeaderboardProtocol.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using lbserver::RouteAnswer;

std::string Rows(const std::vector<std::pair<std::string, int>>& rows) {
    std::vector<lbproto::Score> scores;
    for (const auto& [name, ms] : rows) scores.push_back({name, ms, ms / 1000, "", "2027-01-02 10:00:00"});
    return lbproto::FormatRows(scores);
}

// The page builds a row's watch or replay link from the id, so the cases below look for the same
// id in the links.
json Entry(const std::string& id, const std::string& name, int timeMs) {
    return {{"id", id}, {"name", name}, {"timeMs", timeMs}, {"date", "2027-01-02T10:00:00Z"}};
}

RouteAnswer Ok(json body) { return {200, body.dump()}; }
RouteAnswer Refused(int status, const std::string& reason) { return {status, json{{"error", reason}}.dump()}; }

// 61500 ms is 1 min 1.5 s, which the page must write as 1:01.5, with the seconds padded to two
// digits.
const json kAnn = Entry("00000000000000aa", "Ann", 61500);
// The name has angle brackets, both kinds of quote and an ampersand. It is written into a cell and
// into an aria-label, so the quotes need escaping as much as the brackets do.
const json kEvil = Entry("00000000000000bb", "<img src=x onerror=alert(1)>\"'&", 1000);

// The answers the cases start from: four boards that can be read, of which only the day's and the
// week's can be given rows. A case then overwrites the answers it is about and leaves the rest as
// they are.
lbserver::VerifiedAnswers Answers(json dayEntries = json::array(), json weekEntries = json::array()) {
    lbserver::VerifiedAnswers answers;
    answers.day =
        Ok({{"date", "2027-01-02"}, {"seed", 77}, {"endsInSeconds", 5 * 3600 + 12 * 60}, {"entries", dayEntries}});
    // 2 January 2027 is a Saturday in the ISO week that began on Monday 28 December, so the week
    // still counts as the 53rd of 2026. The 36 hours left are shown in days and hours, "1 d 12 h".
    answers.week = Ok({{"week", "2026-W53"},
                       {"from", "2026-12-28T00:00:00Z"},
                       {"until", "2027-01-04T00:00:00Z"},
                       {"endsInSeconds", 36 * 3600},
                       {"entries", weekEntries}});
    answers.month = Ok({{"month", "2027-01"},
                        {"from", "2027-01-01T00:00:00Z"},
                        {"until", "2027-02-01T00:00:00Z"},
                        {"endsInSeconds", 29 * 86400},
                        {"entries", json::array()}});
    answers.allTime = Ok({{"entries", json::array()}});
    return answers;
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(TopPage, ShowsEachBoardsStateWithNamesAsText) {
    const std::string peer = Rows({{"Bo<b>", 9000}, {"Ann", 8000}});
    lbserver::VerifiedAnswers archive = Answers(json::array({kAnn}));
    // A past day's answer is marked "archived" and has no "endsInSeconds", so the page shows no
    // countdown and offers the day's seed, 12345, instead of today's game.
    archive.day = Ok({{"date", "2027-01-01"}, {"seed", 12345}, {"archived", true}, {"entries", json::array({kAnn})}});
    archive.askedDay = "2027-01-01";
    lbserver::VerifiedAnswers noGame = Answers();
    noGame.day = Refused(404, "no daily game was played on that day");
    noGame.askedDay = "2026-12-25";
    lbserver::VerifiedAnswers badDay = Answers();
    badDay.day = Refused(400, "that is not a day (YYYY-MM-DD)");
    // The day asked for comes back in the page, and this one would close an attribute and open a
    // script element if it were written as it stands.
    badDay.askedDay = "\"><script>x</script>";
    lbserver::VerifiedAnswers noDaily = Answers();
    // When all three daily routes answer 404 like this, the page drops their sections and the
    // links to them. The 404 of noGame, for the day alone, keeps the section and shows the reason
    // in it.
    noDaily.day = noDaily.week = noDaily.month = Refused(404, "no such route of the verified board");
    noDaily.allTime = Ok({{"entries", json::array({kAnn})}});
    lbserver::VerifiedAnswers broken = Answers();
    // This body is not JSON and gives no reason to quote, so the page names the status alone and
    // must not copy the body. The 503 below does give a reason, which is shown escaped, as a
    // sentence with a capital and a full stop.
    broken.week = {500, "<html>oops</html>"};
    broken.allTime = Refused(503, "the board is <stopping>");

    // An empty verified means a service with no verified board at all. With gamePage a row links
    // to watching the game, and without it to the replay file. The strings in shown and absent are
    // searched for in the whole page, so an absent one must not occur in any section.
    const struct {
        const char* what;
        std::optional<lbserver::VerifiedAnswers> verified;
        bool gamePage;
        std::vector<std::string> shown, absent;
    } cases[] = {
        {"no verified board: the peer board alone",
         std::nullopt,
         true,
         {"<td class=\"name\">Bo&lt;b&gt;</td>", "<table id=\"board\">", "<th scope=\"col\">Name</th>"},
         {"id=\"daily\"", "id=\"alltime\"", "<nav", "?daily=1", "Watch"}},
        {"empty boards",
         Answers(),
         true,
         {"Today&#39;s game: 2027-01-02", "No verified game yet today.", "ends in 5 h 12 min (00:00 UTC)",
          "This week: 2026-W53", "It resets in 1 d 12 h.", "This month: 2027-01", "All time, verified",
          "No verified game yet.", "<a class=\"play\" href=\"/?daily=1\">Play today&#39;s game</a>",
          "href=\"/top?day=2027-01-01#daily\"", "<section id=\"peer\">", "aria-labelledby=\"peer-title\""},
         {"<table id=\"daily-board\"", "rel=\"next\""}},
        {"rows watched in the game's page, names escaped everywhere",
         Answers(json::array({kAnn, kEvil}), json::array({kEvil})),
         true,
         {"<table id=\"daily-board\" aria-labelledby=\"daily-title\">",
          "<td class=\"name\">Ann</td><td class=\"time\">1:01.5</td>",
          "<a href=\"/?watch=00000000000000aa\" aria-label=\"Watch Ann&#39;s game\">Watch</a>",
          "<td class=\"name\">&lt;img src=x onerror=alert(1)&gt;&quot;&#39;&amp;</td>",
          "aria-label=\"Watch &lt;img src=x onerror=alert(1)&gt;&quot;&#39;&amp;&#39;s game\"",
          "<table id=\"week-board\""},
         {"<img", "<b>"}},
        {"without the game's page: the replay file",
         Answers(json::array({kAnn})),
         false,
         {"<a href=\"/verified/v1/entries/00000000000000aa/replay\" download=\"00000000000000aa.rgr\""},
         {"?watch=", "?daily=1", "Play "}},
        {"a past day: its archive, its seed to play again, the days around",
         archive,
         true,
         {"The daily game: 2027-01-01", "A past day", "<a href=\"/?seed=12345\">Play that day&#39;s board</a>",
          "href=\"/top?day=2026-12-31#daily\"", "<a rel=\"next\" href=\"/top?day=2027-01-02#daily\">",
          "<a href=\"/top#daily\">Today</a>", "?watch=00000000000000aa", "value=\"2027-01-01\""},
         {"?daily=1", "ends in"}},
        {"a day with no game",
         noGame,
         true,
         {"The daily game: 2026-12-25", "<p class=\"note\">No daily game was played on that day.</p>",
          "href=\"/top?day=2026-12-24#daily\"", "href=\"/top?day=2026-12-26#daily\""},
         {"<table id=\"daily-board\""}},
        {"a day that is no date, escaped",
         badDay,
         true,
         {"That is not a day (YYYY-MM-DD).", "&quot;&gt;&lt;script&gt;x&lt;/script&gt;"},
         {"<script>", "rel=\"prev\""}},
        {"a verified board without its daily board: all time only",
         noDaily,
         true,
         {"id=\"alltime\"", "?watch=00000000000000aa", "<a href=\"#alltime\">"},
         {"id=\"daily\"", "id=\"week\"", "id=\"month\"", "?daily=1", "href=\"#daily\""}},
        {"boards that cannot be read say so",
         broken,
         true,
         {"The board cannot be read now (HTTP 500).", "The board is &lt;stopping&gt;.", "This month: 2027-01"},
         {"oops", "<stopping>"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string page = lbserver::RenderTopPage({peer, "", c.verified, c.gamePage});
        for (const std::string& part : c.shown) EXPECT_NE(page.find(part), std::string::npos) << part << "\n" << page;
        for (const std::string& part : c.absent) EXPECT_EQ(page.find(part), std::string::npos) << part << "\n" << page;
        EXPECT_EQ(Count(page, "<h1>"), 1u);
        EXPECT_NE(page.find("<td class=\"name\">Ann</td>"), std::string::npos) << "the peer board is always there";
    }
}

// The result is used as a route, so a day passes only when it is written exactly as YYYY-MM-DD and
// is in the calendar: 2024 has a 29 February, 2027 has not. A real date with more text after it is
// refused as well, or that text would travel on into the route.
TEST(TopPage, TheDayAskedForBecomesTheDailyRouteOnlyWhenItIsADate) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"", "daily"},
        {"2027-01-02", "daily/2027-01-02"},
        {"2024-02-29", "daily/2024-02-29"},
        {"2027-02-29", std::nullopt},
        {"2027-1-02", std::nullopt},
        {"../top", std::nullopt},
        {"2027-01-02/../../top", std::nullopt},
        {"2027-01-02?x", std::nullopt},
    };
    for (const auto& [day, route] : cases) EXPECT_EQ(lbserver::DailyRouteFor(day), route) << day;
}

// The page from the service: the day's, the week's and the all-time boards from the stores, a past
// day by its link, and a plain service.
class TopPageService : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override { dir = lbtest::MakeTempDir("rollguard-top"); }
    // A new board's --db on the store under test ("" when it cannot be had).
    std::string NewBoard(const std::string& file) {
        // SQLite gets a file in the test's own directory. PostgreSQL ignores the file name and
        // gets a new database from the shared server.
        if (GetParam() == "sqlite") return (dir / file).string();
        pgtest::Postgres* server = pgtest::Postgres::Shared();
        return server ? server->NewDatabase() : "";
    }
    void TearDown() override {
        // The service ends before its directory is removed, as it works on files in there. The
        // removal reports into an error code instead of throwing, so a file left behind does not
        // fail the test.
        rig.reset();
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    vtest::Answer Page(const std::string& target) const {
        return vtest::Parse(lbtest::SendRaw(
            rig->Port(), "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
    }

    fs::path dir;
    std::unique_ptr<vtest::Rig> rig;
};

INSTANTIATE_TEST_SUITE_P(Stores, TopPageService, ::testing::Values("sqlite", "postgresql"));

TEST_P(TopPageService, ShowsTheVerifiedBoardsFromTheStoresAndAPastDayByItsLink) {
    if (GetParam() == "postgresql" && pgtest::Postgres::Shared() == nullptr)
        GTEST_SKIP() << pgtest::Postgres::SkipReason();
    const std::string db = NewBoard("board.db");
    ASSERT_FALSE(db.empty());
    lbserver::VerifiedOptions options = vtest::VerifyWith(ROLLGUARD_BIN);
    options.workers = 0;  // The test decides the submissions itself.
    // The daily store opens on the same database as the verified one. The lambda keeps its own
    // copy of db, because the options move into the rig.
    options.openDaily = [db] { return lbserver::OpenDailyStore(db); };
    rig = std::make_unique<vtest::Rig>(db, dir, std::move(options));
    const lbserver::UnixMs jan2 = *lbserver::DayStart("2027-01-02");
    // The service's clock stands at 01:00 UTC on 2 January, so 1 January is yesterday for the
    // pages below.
    rig->now = jan2 + 3'600'000;

    // Accepted as a verification leaves them: one game of 1 January, one of all time today.
    lbserver::VerifiedStore& store = *rig->verifiedStore;
    const std::unique_ptr<lbserver::DailyStore> daily = lbserver::OpenDailyStore(db);
    // This gives 1 January a daily game with the seed 99, which the page of that day must link to.
    // 20 December gets no seed here and is expected to have no game.
    daily->SeedOf("2027-01-01", [] { return std::uint64_t{99}; });
    // Takes one game through its steps in order: claim the ticket, mark it with its day if it has
    // one, then accept it. Claimed returns the ticket that counts from there on, and its entry id
    // is returned so that the caller can look for it in the page's links. With a day the daily
    // store accepts the game, otherwise the verified store does.
    const auto accept = [&](const std::string& name, int timeMs, lbserver::UnixMs at, const char* day) {
        lbserver::Ticket ticket;
        ticket.id = lbserver::MakeTicketId();
        ticket.issuedMs = at;
        ticket.name = name;
        ticket.claimedMs = timeMs;
        ticket.arrivedMs = at;
        ticket = vtest::Claimed(store, ticket, "replay");
        if (day) daily->MarkDaily(ticket.id, day);
        const lbserver::VerifiedEntry entry{ticket.entry, name, timeMs, at};
        const std::string& holder = vtest::kTestHolder;
        EXPECT_EQ(day ? daily->Accept(holder, ticket, entry, day) : store.Accept(holder, ticket, entry),
                  lbserver::VerifiedStore::Acceptance::Made);
        return ticket.entry;
    };
    // Dee's game arrives at 23:00 on 1 January and Cy's at 00:01 on 2 January. Cy's has no day, so
    // today's daily board stays empty although the game was made today.
    const std::string yesterday = accept("Dee<i>", 42000, jan2 - 3'600'000, "2027-01-01");
    const std::string allTime = accept("Cy", 30000, jan2 + 60'000, nullptr);

    const vtest::Answer today = Page("/top");
    ASSERT_EQ(today.status, 200) << today.body;
    EXPECT_EQ(today.Header("content-type"), "text/html; charset=utf-8");
    EXPECT_EQ(today.Header("cache-control"), "no-cache");
    for (const std::string& part : std::vector<std::string>{
             "Today&#39;s game: 2027-01-02", "No verified game yet today.", "This week: 2026-W53",
             "<a href=\"/?watch=" + allTime + "\"", "?daily=1", "href=\"/top?day=2027-01-01#daily\""})
        EXPECT_NE(today.body.find(part), std::string::npos) << part << "\n" << today.body;
    // The search covers the whole page, so the game must be missing from the week's board too,
    // although 1 January lies in week 2026-W53.
    EXPECT_EQ(today.body.find(yesterday), std::string::npos) << "yesterday's game is not on today's boards";

    const vtest::Answer past = Page("/top?day=2027-01-01");
    ASSERT_EQ(past.status, 200);
    for (const std::string& part : std::vector<std::string>{
             "The daily game: 2027-01-01", "<td class=\"name\">Dee&lt;i&gt;</td>", "/?watch=" + yesterday, "/?seed=99"})
        EXPECT_NE(past.body.find(part), std::string::npos) << part << "\n" << past.body;
    // Each day is refused for its own reason: no game was played, the day is ahead of the rig's
    // clock, or there is no month 13. The page still answers 200, because only the day's section
    // turns into a note.
    for (const auto& [target, note] : std::vector<std::pair<std::string, std::string>>{
             {"/top?day=2026-12-20", "No daily game was played on that day."},
             {"/top?day=2027-01-05", "That day has not begun."},
             {"/top?day=2027-13-01", "That is not a day (YYYY-MM-DD)."}}) {
        const vtest::Answer answer = Page(target);
        EXPECT_EQ(answer.status, 200) << target;
        EXPECT_NE(answer.body.find(note), std::string::npos) << target << "\n" << answer.body;
        EXPECT_NE(answer.body.find("<a href=\"/?watch=" + allTime), std::string::npos) << "the other boards still show";
    }
    // Ended by hand, because assigning a new rig would build it before ending the old one, and
    // both would run on the same directory for a while.
    rig.reset();

    // A verified board without the daily one: all time and the peer board.
    const std::string plainDb = NewBoard("plain.db");
    ASSERT_FALSE(plainDb.empty());
    rig = std::make_unique<vtest::Rig>(plainDb, dir, vtest::VerifyWith(ROLLGUARD_BIN));
    const vtest::Answer plain = Page("/top?name=x");
    ASSERT_EQ(plain.status, 200);
    EXPECT_NE(plain.body.find("id=\"alltime\""), std::string::npos) << plain.body;
    EXPECT_EQ(plain.body.find("id=\"daily\""), std::string::npos) << plain.body;
    // The name from the address is repeated in the note, and the quotes around it are written as
    // entities.
    EXPECT_NE(plain.body.find("No score for &quot;x&quot;."), std::string::npos) << plain.body;
}

}  // namespace
