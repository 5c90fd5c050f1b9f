// The daily board, the boards of weeks and months, and the rank of a name: a day's seed withheld until its day begins
// and kept after it, daily tickets and their games, one row per name and day, the archive, the weeks' and months'
// boards and their archives, and a name's rank with the rows around it (from the counts, checked against a plain
// sort). The routes run on a SQLite board; what the daily store keeps and ranks runs on each board store.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "DailyStore.h"
#include "Days.h"
#include "Periods.h"
#include "PostgresFixture.h"
#include "VerifiedBoardRig.h"

namespace {

namespace fs = std::filesystem;
using vtest::Answer;
using vtest::Recorded;
using vtest::Rig;

// Midnight UTC at the start of Saturday 2 January 2027. It lies in the ISO week 2026-W53 but in
// the month 2027-01, so the tests below cross week, month and year ends with small offsets from
// it.
const lbserver::UnixMs kJan2 = *lbserver::DayStart("2027-01-02");
constexpr lbserver::UnixMs kHour = 3'600'000;

// The daily board's routes, on a SQLite board.
class DailyRoutes : public vtest::OnStore {
protected:
    // Tests written with TEST_F take the default and run on SQLite; DailyBoard passes its
    // parameter here, which is how the same helpers serve both stores.
    explicit DailyRoutes(std::string kind = "sqlite") : OnStore(std::move(kind)) {}

    // `workers` 0: the test decides the submissions itself (vtest::Claimed).
    Rig& Make(bool withDaily = true, int workers = 2) {
        // The old rig goes first. Without this line make_unique would build the new rig while the
        // old one still had the same database and folder in use. Any reference an earlier Make
        // returned is dead from here on.
        rig.reset();
        lbserver::VerifiedOptions options = vtest::VerifyWith(ROLLGUARD_BIN);
        options.workers = workers;
        // Left unset, the rig has no daily store, and the daily and rank routes answer 404. Tests
        // also use that state to put entries in the database before the daily store is first
        // opened on it.
        if (withDaily) options.openDaily = [this] { return lbserver::OpenDailyStore(db); };
        rig = std::make_unique<Rig>(db, dir, std::move(options));
        rig->now = kJan2;
        return *rig;
    }

    // A ticket with a replay waiting, straight in the store, taken by the test to be decided.
    static lbserver::Ticket Waiting(lbserver::VerifiedStore& store, const std::string& name, int timeMs,
                                    lbserver::UnixMs arrived) {
        // The ticket is issued and arrives at the same instant, so one number places it in time.
        // Callers must go on with the ticket that Claimed returns, since its entry id is not set
        // here.
        lbserver::Ticket ticket;
        ticket.id = lbserver::MakeTicketId();
        ticket.issuedMs = arrived;
        ticket.name = name;
        ticket.claimedMs = timeMs;
        ticket.arrivedMs = arrived;
        // The replay is plain text, different for each ticket, and not a playable game. It suits
        // tests made with `workers` 0, where no worker tries to verify it.
        return vtest::Claimed(store, ticket, "replay of " + ticket.id);
    }
    static std::string AcceptAllTime(lbserver::VerifiedStore& store, const std::string& name, int timeMs,
                                     lbserver::UnixMs arrived) {
        const lbserver::Ticket ticket = Waiting(store, name, timeMs, arrived);
        // EXPECT and not ASSERT, because a failed ASSERT returns without a value and this function
        // must return an id. After a failure the test goes on with the id of an entry that was not
        // made.
        EXPECT_EQ(store.Accept(vtest::kTestHolder, ticket, {ticket.entry, name, timeMs, arrived}),
                  lbserver::VerifiedStore::Acceptance::Made);
        return ticket.entry;
    }
    static std::string AcceptOnDay(lbserver::VerifiedStore& store, lbserver::DailyStore& daily, const std::string& day,
                                   const std::string& name, int timeMs, lbserver::UnixMs arrived) {
        const lbserver::Ticket ticket = Waiting(store, name, timeMs, arrived);
        // The same day goes to the mark and to Accept below, so a ticket and its row cannot
        // disagree about the day. `arrived` is not checked against it: a caller must pass a time
        // that falls on that day.
        daily.MarkDaily(ticket.id, day);
        EXPECT_EQ(daily.Accept(vtest::kTestHolder, ticket, {ticket.entry, name, timeMs, arrived}, day),
                  lbserver::VerifiedStore::Acceptance::Made);
        return ticket.entry;
    }
};

// What the daily store keeps and ranks, on each board store.
class DailyBoard : public DailyRoutes, public ::testing::WithParamInterface<std::string> {
protected:
    // DailyRoutes is built before the WithParamInterface base. Calling GetParam this early works
    // because it is a static function and needs no finished object.
    DailyBoard() : DailyRoutes(GetParam()) {}
};

// Each TEST_P below runs twice, once for each name here, and the string goes through to OnStore as
// the kind of store to open.
INSTANTIATE_TEST_SUITE_P(Stores, DailyBoard, ::testing::Values("sqlite", "postgresql"));

// A board's rows as a plain sort gives them: (entry id, name, time, arrival), best first.
struct Row {
    std::string id, name;
    // A higher time is better: it is how long the player lasted, and Sorted puts the greatest
    // first.
    int timeMs;
    lbserver::UnixMs added;
};
std::vector<Row> Sorted(std::vector<Row> rows) {
    // The times are swapped between the two sides, so the greater comes first; the arrivals are
    // not, so the earlier comes first. With a = (7000, 2) and b = (7000, 4), (7000, 2) < (7000, 4)
    // holds and a leads; a row of 9000 goes before both, whenever it arrived.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return std::tie(b.timeMs, a.added) < std::tie(a.timeMs, b.added);
    });
    return rows;
}

// The name's rank and neighbours agree with the reference (the name's first row in it).
void ExpectRankAsSorted(const lbserver::RankView& view, const std::vector<Row>& sorted, const std::string& name) {
    // The first match is the name's best row, as the list is sorted. Its other rows stay in the
    // list and take places of their own, so a rank counts rows and not names.
    const auto mine = std::find_if(sorted.begin(), sorted.end(), [&](const Row& r) { return r.name == name; });
    if (mine == sorted.end()) {
        EXPECT_EQ(view.rank, 0) << name;
        EXPECT_TRUE(view.rows.empty()) << name;
        return;
    }
    const int place = static_cast<int>(mine - sorted.begin());
    EXPECT_EQ(view.rank, place + 1) << name;
    // The window is cut at both ends of the list and not shifted to stay full. Place 0 gets just
    // the rows after it, and place 259 of 260 just the rows before it.
    const int first = std::max(0, place - lbserver::kRankAround);
    const int last = std::min(static_cast<int>(sorted.size()) - 1, place + lbserver::kRankAround);
    // ASSERT, since the loop indexes view.rows by this count and would read past its end if rows
    // were missing. It leaves this helper only; the test that called it carries on.
    ASSERT_EQ(static_cast<int>(view.rows.size()), last - first + 1) << name;
    for (int i = first; i <= last; ++i) {
        const lbserver::RankedEntry& row = view.rows[static_cast<size_t>(i - first)];
        EXPECT_EQ(row.rank, i + 1) << name;
        EXPECT_EQ(row.entry.id, sorted[static_cast<size_t>(i)].id) << name << " row " << i;
    }
}

TEST_F(DailyRoutes, TheDaysSeedIsWithheldUntilTheDayBeginsAndKeptAfterIt) {
    Rig& r = Make();
    const std::unique_ptr<lbserver::DailyStore> daily = lbserver::OpenDailyStore(db);
    r.now = kJan2 + 24 * kHour - 1;  // The last millisecond of 2 January.
    r.seed = 111;

    // The body is searched for the word itself, so a refusal that named the seed in some other
    // field would fail too. The rank route has to refuse a coming day just as the daily route
    // does.
    for (const char* early : {"daily/2027-01-03", "daily/2027-12-31", "rank?name=Ann&date=2027-01-03"}) {
        const Answer answer = r.Call("GET", early);
        EXPECT_EQ(answer.status, 404) << early;
        EXPECT_EQ(answer.Error(), "that day has not begun") << early;
        EXPECT_EQ(answer.body.find("seed"), std::string::npos) << early;
    }
    // Read through a second store on the same database, so it shows what was really kept and not
    // what the rig holds in memory. The requests above must not have caused a draw.
    EXPECT_FALSE(daily->KeptSeed("2027-01-03")) << "nothing is drawn for a day before it begins";
    EXPECT_EQ(daily->SeedOf("2026-12-31", [] { return std::uint64_t{5}; }), 5u);
    EXPECT_EQ(r.Call("GET", "daily/2026-12-31").Json()["seed"], 5) << "the seed kept for the day";
    const nlohmann::json today = r.Call("GET", "daily").Json();
    // One millisecond is left of the day and endsInSeconds is 1, so the remainder is rounded up: a
    // day still running does not show 0. The whole object is compared, so an extra key such as
    // "archived" would fail.
    EXPECT_EQ(today, nlohmann::json::parse(R"({"date":"2027-01-02","seed":111,"endsInSeconds":1,"entries":[]})"));
    const Answer issued = r.Call("POST", "tickets?board=daily");
    ASSERT_EQ(issued.status, 201) << issued.body;
    EXPECT_EQ(issued.Json()["seed"], 111);
    EXPECT_EQ(issued.Json()["board"], "daily");
    EXPECT_EQ(issued.Json()["date"], "2027-01-02");
    // Kept for after midnight: this ticket is issued in the last millisecond of its day and
    // started on the next.
    const std::string lateTicket = issued.Json()["ticket"];
    r.seed = 222;
    EXPECT_EQ(r.Call("POST", "tickets?board=daily").Json()["seed"], 111) << "one seed for the whole day";
    EXPECT_EQ(r.Call("POST", "tickets").Json()["seed"], 222) << "the all-time board draws its own";
    EXPECT_FALSE(r.Call("POST", "tickets").Json().contains("board"));
    EXPECT_EQ(r.Call("POST", "tickets?board=weekly").status, 404);

    // A day holds its first millisecond but not the next day's. One millisecond after the checks
    // above, 3 January is open with a full 86400 seconds left and 2 January is an archive.
    r.now = kJan2 + 24 * kHour;  // Midnight: 3 January begins.
    r.seed = 333;
    const nlohmann::json next = r.Call("GET", "daily/2027-01-03").Json();
    EXPECT_EQ(next["seed"], 333);
    EXPECT_EQ(next["endsInSeconds"], 86400);
    EXPECT_EQ(r.Call("GET", "daily").Json()["seed"], 333);
    const nlohmann::json archived = r.Call("GET", "daily/2027-01-02").Json();
    EXPECT_EQ(archived, nlohmann::json::parse(R"({"date":"2027-01-02","seed":111,"archived":true,"entries":[]})"));
    const Answer late = r.Call("POST", "tickets/" + lateTicket + "/start");
    EXPECT_EQ(late.status, 410) << "a day's game starts on its day";
    EXPECT_EQ(late.Error(), "the ticket's day is over");

    // The clock stands at 3 January. 1 January is a real day that has passed, but no seed was
    // drawn for it, hence 404. The others are refused with 400 for their form: a date that is not
    // in the calendar, missing digits, or an empty name.
    const std::pair<const char*, int> others[] = {
        {"daily/2027-01-01", 404},
        {"daily/2027-02-30", 400},
        {"daily/27-01-01", 400},
        {"daily/2027-1-01", 400},
        {"daily/x", 400},
        {"rank?name=", 400},
        {"rank?name=Ann&date=tomorrow", 400},
    };
    for (const auto& [path, status] : others) EXPECT_EQ(r.Call("GET", path).status, status) << path;
    EXPECT_EQ(r.Call("POST", "daily").status, 405);

    // A board without the daily tables answers as before it had them.
    Rig& plain = Make(false);
    // The database still has the seeds of 2 and 3 January, yet the routes answer 404, because this
    // rig was given no daily store. `r` refers to the rig that Make has just destroyed and must
    // not be used from here on.
    for (const char* path : {"daily", "daily/2027-01-02", "rank?name=Ann"})
        EXPECT_EQ(plain.Call("GET", path).status, 404);
    EXPECT_EQ(plain.Call("POST", "tickets?board=daily").status, 404);
}

TEST_F(DailyRoutes, ADailyGameIsVerifiedRankedOnItsDayOnlyAndWatchableFromTheArchive) {
    const Recorded& game = GameOver();
    ASSERT_EQ(game.state, "JocAcabat");
    Rig& r = Make();
    r.now = kJan2 + 10 * kHour;
    // Set before the first daily ticket of the day, because the first draw is kept. The day's seed
    // is then the one the recorded game was played with, and the replay fits the ticket.
    r.seed = game.replay.header.seed;
    const Answer issued = r.Call("POST", "tickets?board=daily");
    ASSERT_EQ(issued.status, 201) << issued.body;
    const std::string ticket = issued.Json()["ticket"];
    r.now += 2000;
    ASSERT_EQ(r.Call("POST", "tickets/" + ticket + "/start").status, 204);
    // The clock moves on by the recorded game's own length, rounded to whole milliseconds, and 800
    // ms more. The replay thus arrives no sooner than a game of that length, started at the call
    // above, could have ended.
    r.now += static_cast<lbserver::UnixMs>(std::llround(game.replay.TotalSeconds() * 1000)) + 800;
    const Answer sent = r.Call("POST", Rig::ReplayPath(ticket, "Ann", game.timeMs), game.bytes);
    ASSERT_EQ(sent.status, 202) << sent.body;
    // This rig has its two workers, so the replay is really verified here; the store tests below
    // decide their tickets by hand.
    const nlohmann::json status = r.Decided(ticket);
    ASSERT_EQ(status["status"], "accepted") << status.dump();
    EXPECT_EQ(status["rank"], 1);
    const std::string entry = status["entry"];

    const nlohmann::json day = r.Call("GET", "daily").Json();
    ASSERT_EQ(day["entries"].size(), 1u) << day.dump();
    EXPECT_EQ(day["entries"][0]["id"], entry);
    EXPECT_EQ(day["entries"][0]["name"], "Ann");
    EXPECT_EQ(day["entries"][0]["timeMs"], game.timeMs);
    EXPECT_TRUE(r.Call("GET", "top").Json()["entries"].empty()) << "a day's game is not on the all-time board";
    EXPECT_EQ(r.Call("GET", "rank?name=Ann").Json()["rank"], 0);
    const nlohmann::json rank = r.Call("GET", "rank?name=Ann&date=2027-01-02").Json();
    EXPECT_EQ(rank["rank"], 1);
    ASSERT_EQ(rank["rows"].size(), 1u);
    EXPECT_EQ(rank["rows"][0]["id"], entry);

    r.now = kJan2 + 30 * kHour;  // The next day: the archive.
    const nlohmann::json archived = r.Call("GET", "daily/2027-01-02").Json();
    EXPECT_EQ(archived["seed"], game.replay.header.seed);
    EXPECT_EQ(archived["entries"], day["entries"]);
    EXPECT_TRUE(r.Call("GET", "daily").Json()["entries"].empty());
    const Answer replay = r.Call("GET", "entries/" + entry + "/replay");
    EXPECT_EQ(replay.status, 200);
    // A plain comparison inside EXPECT_TRUE, because EXPECT_EQ would print both replays byte by
    // byte when they differ.
    EXPECT_TRUE(replay.body == game.bytes) << "the replay served differs from the one sent";
}

// Two instances drawing one day's seed at once: the first kept is the day's for both, and a day's
// ticket is marked with its day for every instance.
TEST_P(DailyBoard, ADaysSeedAndItsTicketsDaysAreOneForEveryInstance) {
    Make(true, 0);
    // Two stores opened on one database stand for two server instances. What one writes, the other
    // must read back from the database.
    const std::unique_ptr<lbserver::DailyStore> daily = lbserver::OpenDailyStore(db);
    const std::unique_ptr<lbserver::DailyStore> other = lbserver::OpenDailyStore(db);
    EXPECT_FALSE(daily->KeptSeed("2026-12-31"));
    EXPECT_EQ(other->SeedOf("2026-12-31", [] { return std::uint64_t{5}; }), 5u);
    // The draw function offers 6, but 5 is already kept, so 5 comes back. A caller must use the
    // value SeedOf returns, not the one it drew itself.
    EXPECT_EQ(daily->SeedOf("2026-12-31", [] { return std::uint64_t{6}; }), 5u);
    EXPECT_EQ(daily->KeptSeed("2026-12-31"), 5u);
    EXPECT_EQ(other->SeedOf("2027-01-01", [] { return std::uint64_t{7}; }), 7u) << "each day its own";

    const std::string ticket = lbserver::MakeTicketId();
    other->MarkDaily(ticket, "2026-12-31");
    EXPECT_EQ(daily->DayOfTicket(ticket), "2026-12-31");
    EXPECT_FALSE(daily->DayOfTicket(lbserver::MakeTicketId())) << "an all-time ticket has no day";
}

TEST_P(DailyBoard, EachNameKeepsOneRowPerDayItsBest) {
    Rig& r = Make(true, 0);
    lbserver::VerifiedStore& store = *r.verifiedStore;
    const std::unique_ptr<lbserver::DailyStore> daily = lbserver::OpenDailyStore(db);
    const std::string d2 = "2027-01-02", d3 = "2027-01-03";
    // Ann's row on 2 January goes from 5000 to 7000; the 6000 is worse, and the second 7000 is
    // equal but later, so neither replaces it. Bob's 7000 arrived after Ann's, which puts him
    // behind her, and Cy's 9000 leads.
    const std::string annFirst = AcceptOnDay(store, *daily, d2, "Ann", 5000, kJan2 + 1);
    const std::string annBetter = AcceptOnDay(store, *daily, d2, "Ann", 7000, kJan2 + 2);
    const std::string annWorse = AcceptOnDay(store, *daily, d2, "Ann", 6000, kJan2 + 3);
    const std::string annSame = AcceptOnDay(store, *daily, d2, "Ann", 7000, kJan2 + 4);
    const std::string bob = AcceptOnDay(store, *daily, d2, "Bob", 7000, kJan2 + 5);
    const std::string cy = AcceptOnDay(store, *daily, d2, "Cy", 9000, kJan2 + 6);
    // 25 hours on is 01:00 on 3 January. The 1000 is Ann's worst time, but it is her row there,
    // because days do not compete with each other.
    const std::string annNextDay = AcceptOnDay(store, *daily, d3, "Ann", 1000, kJan2 + 25 * kHour);

    const std::vector<lbserver::VerifiedEntry> top = daily->Top(d2, 100);
    std::vector<std::string> ids;
    for (const lbserver::VerifiedEntry& entry : top) ids.push_back(entry.id);
    EXPECT_EQ(ids, (std::vector<std::string>{cy, annBetter, bob})) << "an equal time arrived later counts not";
    EXPECT_EQ(daily->Top(d3, 100).size(), 1u);
    const std::pair<std::string, int> places[] = {{cy, 1},       {annBetter, 2}, {bob, 3},       {annFirst, 0},
                                                  {annWorse, 0}, {annSame, 0},   {annNextDay, 1}};
    // Place 0 means that the entry is not its name's row for the day, although the entry itself
    // exists. The place is counted on the entry's own day, so Ann's 1000 is first on 3 January.
    for (const auto& [id, place] : places) EXPECT_EQ(daily->PlaceOf(id), place) << id;
    EXPECT_EQ(daily->RankOf(d2, "Ann", 5).rank, 2);
    EXPECT_EQ(daily->RankOf(d3, "Bob", 5).rank, 0);
    for (const std::string& id : {annFirst, annWorse, annNextDay})
        EXPECT_TRUE(daily->EntryReplay(id)) << "every verified game of a day is kept to be watched";
    EXPECT_TRUE(store.Top(100).empty());

    // Accepted once only, also when another instance was first.
    lbserver::Ticket again = Waiting(store, "Dee", 100, kJan2 + 7);
    daily->MarkDaily(again.id, d2);
    EXPECT_EQ(daily->Accept(vtest::kTestHolder, again, {again.entry, "Dee", 100, kJan2 + 7}, d2),
              lbserver::VerifiedStore::Acceptance::Made);
    // Accepting moves the ticket on and drops the submitted replay in the same call; from then on
    // the replay belongs to the entry.
    EXPECT_EQ(store.Find(again.id)->state, lbserver::TicketState::Accepted);
    EXPECT_FALSE(store.SubmittedReplay(again.id));
    // A fresh entry id makes no difference: it is the ticket that can be decided once. Otherwise
    // two instances with different ids could both add the game.
    EXPECT_EQ(daily->Accept(vtest::kTestHolder, again, {lbserver::MakeEntryId(), "Dee", 100, kJan2 + 7}, d2),
              lbserver::VerifiedStore::Acceptance::AlreadyDecided);
    lbserver::Ticket clash = Waiting(store, "Eve", 100, kJan2 + 8);
    // The id is already Cy's. The ticket stays in Verifying, so it can still be accepted under
    // another id.
    EXPECT_EQ(daily->Accept(vtest::kTestHolder, clash, {cy, "Eve", 100, kJan2 + 8}, d2),
              lbserver::VerifiedStore::Acceptance::IdTaken);
    EXPECT_EQ(store.Find(clash.id)->state, lbserver::TicketState::Verifying) << "nothing changed";
    // Cy, Ann, Bob and Dee. Eve's refused entry left no row.
    EXPECT_EQ(daily->Top(d2, 100).size(), 4u);
}

TEST_P(DailyBoard, ANamesRankAndItsNeighboursMatchAPlainSortWhereverTheNameIs) {
    // Entries made before the daily tables existed are counted when they are added.
    std::vector<Row> all, day;
    {
        Make(false, 0);
        for (int i = 0; i < 150; ++i) {
            const std::string name = "P" + std::to_string(i);
            // 41 different times, 0 to 4000, over 150 rows: i = 0 and i = 41 both give 0. Arrival
            // has to settle many of the places.
            const int time = (i * 37) % 41 * 100;  // Many equal times.
            // 53 and 150 share no factor, so the 150 arrivals all differ and the order among equal
            // times is never left open. They also do not follow the order of insertion: i = 1
            // arrives at offset 53, i = 3 at offset 9.
            const lbserver::UnixMs added = 1'000'000 + (i * 53) % 150;
            all.push_back({AcceptAllTime(*rig->verifiedStore, name, time, added), name, time, added});
        }
    }
    Rig& r = Make(true, 0);
    lbserver::VerifiedStore& store = *r.verifiedStore;
    const std::unique_ptr<lbserver::DailyStore> daily = lbserver::OpenDailyStore(db);
    for (int i = 150; i < 260; ++i) {
        // i from 150 to 199 gives new names, and i from 200 to 259 gives P0 to P59 a second row.
        // No entry is ever called P259, so that name in the list below is as unknown as "nobody".
        const std::string name = "P" + std::to_string(i % 200);  // Some names twice: their best row ranks.
        const int time = (i * 37) % 41 * 100;
        all.push_back({AcceptAllTime(store, name, time, 2'000'000 + i), name, time, 2'000'000 + i});
    }
    for (int i = 0; i < 40; ++i) {
        const std::string name = "D" + std::to_string(i);
        const int time = (i * 7) % 9 * 1000;
        day.push_back({AcceptOnDay(store, *daily, "2027-01-02", name, time, kJan2 + i), name, time, kJan2 + i});
    }

    const char* names[] = {"P0", "P1", "P7", "P40", "P149", "P150", "P199", "P259", "nobody"};
    std::vector<Row> sorted = Sorted(all);
    for (const char* name : names) ExpectRankAsSorted(daily->RankOf(name, lbserver::kRankAround), sorted, name);
    // P0 has rows on the all-time board but none on this day, so its rank here must be 0.
    const std::vector<Row> daySorted = Sorted(day);
    for (const char* name : {"D0", "D1", "D8", "D39", "P0"})
        ExpectRankAsSorted(daily->RankOf("2027-01-02", name, lbserver::kRankAround), daySorted, name);

    // Removing entries (as the operator does) counts them out.
    for (const size_t at : {size_t{0}, size_t{3}, sorted.size() / 2}) {
        // `sorted` is not rebuilt inside the loop, so 0, 3 and 130 are places in the order before
        // any removal. The row is taken out of `all` by the same id, which keeps the reference in
        // step with the store.
        ASSERT_TRUE(store.RemoveEntry(sorted[at].id));
        all.erase(std::find_if(all.begin(), all.end(), [&](const Row& row) { return row.id == sorted[at].id; }));
    }
    sorted = Sorted(all);
    for (const char* name : names) ExpectRankAsSorted(daily->RankOf(name, lbserver::kRankAround), sorted, name);

    // The route answers the same rows.
    const std::string who = sorted[sorted.size() - 2].name;
    // The name comes from the last row but one, yet it may have a better row higher up. The route
    // is therefore compared with the store's own view and not with that index.
    const nlohmann::json rank = r.Call("GET", "rank?name=" + who).Json();
    const lbserver::RankView view = daily->RankOf(who, lbserver::kRankAround);
    EXPECT_EQ(rank["rank"], view.rank);
    ASSERT_EQ(rank["rows"].size(), view.rows.size());
    for (size_t i = 0; i < view.rows.size(); ++i) {
        EXPECT_EQ(rank["rows"][i]["rank"], view.rows[i].rank);
        EXPECT_EQ(rank["rows"][i]["id"], view.rows[i].entry.id);
        EXPECT_EQ(rank["rows"][i]["timeMs"], view.rows[i].entry.timeMs);
    }
    EXPECT_EQ(r.Call("GET", "rank?name=nobody").Json(), nlohmann::json::parse(R"({"rank":0,"rows":[]})"));
}

TEST(VerifiedPeriods, WeeksAreIsoWeeksAndMonthsCalendarMonthsInUtc) {
    using lbserver::PeriodKind;
    const auto at = [](const char* day, lbserver::UnixMs ms = 0) { return *lbserver::DayStart(day) + ms; };
    // `board` is the key the store ranks a period under: the Monday's date for a week, the label
    // for a month. `first` is the period's first day and `next` the first day after it, as `end`
    // is exclusive.
    const struct {
        PeriodKind kind;
        lbserver::UnixMs when;
        const char *label, *board, *first, *next;
    } cases[] = {
        {PeriodKind::Week, at("2027-01-02"), "2026-W53", "week:2026-12-28", "2026-12-28", "2027-01-04"},
        {PeriodKind::Week, at("2027-01-03", 86'399'999), "2026-W53", "week:2026-12-28", "2026-12-28", "2027-01-04"},
        {PeriodKind::Week, at("2027-01-04"), "2027-W01", "week:2027-01-04", "2027-01-04", "2027-01-11"},
        {PeriodKind::Week, at("2024-12-30"), "2025-W01", "week:2024-12-30", "2024-12-30", "2025-01-06"},
        {PeriodKind::Week, at("1969-12-31", 5), "1970-W01", "week:1969-12-29", "1969-12-29", "1970-01-05"},
        {PeriodKind::Month, at("2027-01-31", 86'399'999), "2027-01", "month:2027-01", "2027-01-01", "2027-02-01"},
        {PeriodKind::Month, at("2024-02-29"), "2024-02", "month:2024-02", "2024-02-01", "2024-03-01"},
        {PeriodKind::Month, at("2026-12-05"), "2026-12", "month:2026-12", "2026-12-01", "2027-01-01"},
    };
    // An ISO week belongs to the year that holds its Thursday. Monday 30 December 2024 has its
    // Thursday on 2 January 2025, so it is in 2025-W01; 2 January 2027 follows Thursday 31
    // December 2026, so it is still in 2026-W53.
    for (const auto& c : cases) {
        const lbserver::Period period = lbserver::PeriodOf(c.kind, c.when);
        EXPECT_EQ(period.label, c.label);
        EXPECT_EQ(period.board, c.board);
        EXPECT_EQ(lbserver::DayOf(period.start), c.first) << c.label;
        EXPECT_EQ(lbserver::DayOf(period.end), c.next) << c.label;
        // The label is read back and must give the same start, so a label the server shows can be
        // used in a path.
        const std::optional<lbserver::Period> parsed = lbserver::ParsePeriod(c.kind, c.label);
        ASSERT_TRUE(parsed) << c.label;
        EXPECT_EQ(parsed->start, period.start) << c.label;
    }
    // 2027 has 52 weeks, so W53 is refused although its form is right, while 2020 did have a W53.
    // The rest break the form: two digits, the dash and a capital W are required.
    for (const char* bad : {"2027-W53", "2027-W00", "2027-W1", "2027W01", "2027-w01", "2027-01"})
        EXPECT_FALSE(lbserver::ParsePeriod(PeriodKind::Week, bad)) << bad;
    EXPECT_TRUE(lbserver::ParsePeriod(PeriodKind::Week, "2020-W53"));
    for (const char* bad : {"2027-00", "2027-13", "2027-1", "27-01", "2027-W01"})
        EXPECT_FALSE(lbserver::ParsePeriod(PeriodKind::Month, bad)) << bad;
}

TEST_P(DailyBoard, WeeksAndMonthsRankTheEntriesThatArrivedInThemAndKeepPastOnesAsArchives) {
    const lbserver::UnixMs dec30 = *lbserver::DayStart("2026-12-30"), jan4 = *lbserver::DayStart("2027-01-04");
    std::vector<Row> all;
    const auto add = [&](lbserver::VerifiedStore& store, int i, lbserver::UnixMs added) {
        // Names come round every 30 entries, so a name can have rows in several periods, and P0 to
        // P19 have two in the first week of 2027. Period boards list every entry, not one row per
        // name.
        const std::string name = "P" + std::to_string(i % 30);
        const int time = (i * 37) % 23 * 100;
        all.push_back({AcceptAllTime(store, name, time, added), name, time, added});
    };
    {
        Make(false, 0);  // Entries from before the period tables.
        for (int i = 0; i < 30; ++i) add(*rig->verifiedStore, i, dec30 + i * kHour);  // 30 Dec to 31 Dec.
    }
    Rig& r = Make(true, 0);
    // At i = 30 the two offsets cancel and the entry arrives exactly at midnight on 4 January, the
    // first millisecond of 2027-W01; i = 59 arrives at 14:30 that day. A week that left out its
    // own start would lose the first one.
    for (int i = 30; i < 60; ++i) add(*r.verifiedStore, i, jan4 - 15 * kHour + i * kHour / 2);  // 3 to 4 Jan.
    for (int i = 60; i < 80; ++i) add(*r.verifiedStore, i, jan4 + 24 * kHour + i);              // 5 Jan.
    r.now = jan4 + 30 * kHour;
    const std::unique_ptr<lbserver::DailyStore> daily = lbserver::OpenDailyStore(db);

    // `from` is included and `until` is not, so an entry at midnight counts in one period alone.
    // `all` is held by reference: a call made after a removal no longer gives the removed row.
    const auto within = [&](lbserver::UnixMs from, lbserver::UnixMs until) {
        std::vector<Row> rows;
        for (const Row& row : all)
            if (row.added >= from && row.added < until) rows.push_back(row);
        return Sorted(rows);
    };
    const auto ids = [](const nlohmann::json& entries) {
        std::vector<std::string> list;
        for (const nlohmann::json& entry : entries) list.push_back(entry["id"]);
        return list;
    };
    const auto idsOf = [](const std::vector<Row>& rows) {
        std::vector<std::string> list;
        for (const Row& row : rows) list.push_back(row.id);
        return list;
    };
    const struct {
        const char* path;
        lbserver::UnixMs from, until;
        bool archived;
    } boards[] = {
        {"week", jan4, jan4 + 7 * 24 * kHour, false},
        {"week/2027-W01", jan4, jan4 + 7 * 24 * kHour, false},
        {"week/2026-W53", jan4 - 7 * 24 * kHour, jan4, true},
        {"month", *lbserver::DayStart("2027-01-01"), *lbserver::DayStart("2027-02-01"), false},
        {"month/2026-12", *lbserver::DayStart("2026-12-01"), *lbserver::DayStart("2027-01-01"), true},
        {"month/2026-11", *lbserver::DayStart("2026-11-01"), *lbserver::DayStart("2026-12-01"), true},
    };
    // November 2026 has no entries and is still answered with 200 and an empty list, unlike a past
    // day without a seed, which is 404.
    for (const auto& board : boards) {
        const Answer answer = r.Call("GET", board.path);
        ASSERT_EQ(answer.status, 200) << board.path << answer.body;
        const nlohmann::json body = answer.Json();
        EXPECT_EQ(ids(body["entries"]), idsOf(within(board.from, board.until))) << board.path;
        EXPECT_EQ(body.value("archived", false), board.archived) << board.path;
        EXPECT_EQ(body["from"], lbserver::IsoDate(board.from)) << board.path;
        EXPECT_EQ(body.contains("endsInSeconds"), !board.archived) << board.path;
    }
    EXPECT_EQ(r.Call("GET", "week").Json()["week"], "2027-W01");
    // The clock is at 06:00 on Tuesday 5 January. The week ends at midnight on the 11th, six days
    // less six hours away: 138 hours.
    EXPECT_EQ(r.Call("GET", "week").Json()["endsInSeconds"], (6 * 24 - 6) * 3600);
    EXPECT_EQ(r.Call("GET", "month").Json()["month"], "2027-01");
    // Periods that have not begun, such as W02 from 11 January, give 404. Labels that name no week
    // or month give 400, and so does asking for a week and a month at once.
    const std::pair<const char*, int> refused[] = {
        {"week/2027-W02", 404},
        {"month/2027-02", 404},
        {"week/2027-W53", 400},
        {"month/2027-13", 400},
        {"rank?name=P1&week=2027-W02", 404},
        {"rank?name=P1&week=2027-01", 400},
        {"rank?name=P1&week=2027-W01&month=2027-01", 400},
    };
    for (const auto& [path, status] : refused) EXPECT_EQ(r.Call("GET", path).status, status) << path;

    // Ranks on a period, also after an entry of it is removed.
    const std::vector<Row> lastWeek = within(jan4 - 7 * 24 * kHour, jan4);
    // The second row is P13 with 2100, behind P18 with 2200. It arrived on 30 December, so it has
    // to leave the week's board and December's as well.
    ASSERT_TRUE(r.verifiedStore->RemoveEntry(lastWeek[1].id));
    all.erase(std::find_if(all.begin(), all.end(), [&](const Row& row) { return row.id == lastWeek[1].id; }));
    const lbserver::Period w53 = *lbserver::ParsePeriod(lbserver::PeriodKind::Week, "2026-W53");
    const lbserver::Period december = *lbserver::ParsePeriod(lbserver::PeriodKind::Month, "2026-12");
    for (const char* name : {"P0", "P3", "P17", "P29", "nobody"}) {
        ExpectRankAsSorted(daily->PeriodRankOf(w53.board, name, lbserver::kRankAround), within(w53.start, w53.end),
                           name);
        ExpectRankAsSorted(daily->PeriodRankOf(december.board, name, lbserver::kRankAround),
                           within(december.start, december.end), name);
    }
    const nlohmann::json rank = r.Call("GET", "rank?name=P3&week=2026-W53").Json();
    // P3 has 1900 and is third: P18 with 2200 and P8 with 2000 are ahead now that P13 is gone, and
    // P26 has the same time but arrived 23 hours later.
    EXPECT_EQ(rank["rank"], daily->PeriodRankOf(w53.board, "P3", lbserver::kRankAround).rank);
    EXPECT_GT(rank["rank"], 0);
}

}  // namespace
