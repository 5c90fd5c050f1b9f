// What every board store promises, and the verified store kept beside it, run on each kind: a SQLite file (more stores
// on it are more connections, as an admin command or a second process would open) and a PostgreSQL database of the
// tests' own server (more stores on it are more service instances). What only one kind does is
// tested beside it: the file's checks and backups in leaderboard_store_test, the instances sharing
// limits and sessions in leaderboard_pg_store_test.

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "Board.h"
#include "BoardStore.h"
#include "Codes.h"
#include "LeaderboardServiceFixture.h"
#include "PgStore.h"
#include "PostgresFixture.h"
#include "SqliteStore.h"
#include "Tickets.h"
#include "VerifiedStore.h"

namespace {

using lbserver::BoardStore;
using lbserver::Entry;

// One SQLite board in a folder of its own.
class SqliteBoards {
public:
    // Becomes the ending of the typed suite's name through BackendName, so a failure reads as
    // BoardStoreContract/Sqlite or BoardStoreContract/Postgres.
    static constexpr const char* kName = "Sqlite";
    SqliteBoards() : dir(lbtest::MakeTempDir("rollguard-contract")) {}
    // The stores must be closed before the folder goes. They are: a test's own stores are locals,
    // and those of VerifiedStoreContract are members of the derived fixture, destroyed before the
    // base's boards.
    ~SqliteBoards() {
        std::error_code ignored;
        // The overload taking an error code reports a failure instead of throwing; an exception
        // leaving a destructor would end the whole test run.
        std::filesystem::remove_all(dir, ignored);
    }
    // A file needs nothing from outside, so this kind is ready at once; the method is here because
    // the fixture asks the same of both kinds.
    bool Ready(std::string&) { return true; }
    // Each call opens the same path, so a second store is a second connection to the same board,
    // not a board of its own.
    std::unique_ptr<BoardStore> Open() { return std::make_unique<lbserver::SqliteStore>((dir / "board.db").string()); }

private:
    std::filesystem::path dir;
};

// One PostgreSQL database on the tests' server.
class PgBoards {
public:
    static constexpr const char* kName = "Postgres";
    // Fails in two ways, both with the reason left in why: there is no server, or the server gives
    // no database. The comma expressions assign the reason first and then return false.
    bool Ready(std::string& why) {
        pgtest::Postgres* server = pgtest::Postgres::Shared();
        if (server == nullptr) return why = pgtest::Postgres::SkipReason(), false;
        // A new database for each call keeps tests from seeing each other's rows; its url is kept
        // so that later Open calls all reach that one.
        url = server->NewDatabase();
        if (url.empty()) return why = server->lastError, false;
        return true;
    }
    // Ready must have succeeded first, since url is empty until then.
    std::unique_ptr<BoardStore> Open() { return std::make_unique<lbserver::PgStore>(url); }

private:
    std::string url;
};

// The tests are written once against BoardStore and run for each type in Backends. GoogleTest
// builds a new fixture object for each test, so each one starts on an empty board.
template <typename Boards>
class BoardStoreContract : public ::testing::Test {
protected:
    // A skip raised in SetUp keeps the test body from running, so a machine without a PostgreSQL
    // server reports these tests as skipped, not failed.
    void SetUp() override {
        std::string why;
        if (!boards.Ready(why)) GTEST_SKIP() << why;
    }

    std::unique_ptr<BoardStore> Open() { return boards.Open(); }

    // Keeps the order Top gives, so a comparison with the result checks the ranking as well as
    // which names are stored. The default of 1000 is far above what the tests using it store, so
    // nothing is cut unless a test asks for it.
    static std::vector<std::string> Names(BoardStore& store, int maxRows = 1000) {
        std::vector<std::string> names;
        for (const Entry& row : store.Top(maxRows)) names.push_back(row.name);
        return names;
    }

    // Held by value in the base class, so it outlives the stores that derived fixtures keep as
    // members.
    Boards boards;
};

// GoogleTest calls GetName with each type's index; the index is ignored because the type carries
// its own name.
struct BackendName {
    template <typename Boards>
    static std::string GetName(int) {
        return Boards::kName;
    }
};

using Backends = ::testing::Types<SqliteBoards, PgBoards>;
TYPED_TEST_SUITE(BoardStoreContract, Backends, BackendName);

// Scores rise with the index, so the rows come back in reverse: with 12 names, rows[0] must be
// names[11] with 1011 and rows[11] names[0] with 1000. The order thus rests on the scores alone
// and not on how a backend compares such names.
TYPED_TEST(BoardStoreContract, NamesComeBackByteForByteWithTheirBestScore) {
    // Names that would break a quoted list, an SQL string or a parameter marker if pasted into text.
    const std::vector<std::string> names = {"a\"b",  "c\\d", "{x}",    "e,f",      "NULL",        " spaced ",
                                            "ünï ✓", "'q'",  "s;c --", "$1 $2::x", "\\\"{,}\\\"", "日本語"};
    const auto store = this->Open();
    std::vector<Entry> batch;
    for (size_t i = 0; i < names.size(); ++i) batch.push_back({names[i], 1000 + static_cast<int>(i), 100});
    // A cap of 0 sets no limit on the stored rows, so all the names stay.
    store->Add(batch, 0);
    const std::vector<Entry> rows = store->Top(1000);
    // Asserted, not just expected, because the loop below indexes rows by the number of names.
    ASSERT_EQ(rows.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(rows[i].name, names[names.size() - 1 - i]);
        EXPECT_EQ(rows[i].score, 1000 + static_cast<int>(names.size() - 1 - i));
        EXPECT_EQ(rows[i].addedUnix, 100);
    }
}

// Ann's five scores in one batch come down to 900 at time 12: 900 beats 500, the equal 900 at 13
// comes later, and 100 is lower.
TYPED_TEST(BoardStoreContract, EachNameKeepsItsBestInOneBatchOrMany) {
    const auto store = this->Open();
    // In one batch: the best wins, and of equal best scores the first one sent keeps its time.
    store->Add(
        std::vector<Entry>{{"Ann", 500, 10}, {"Bo", 700, 11}, {"Ann", 900, 12}, {"Ann", 900, 13}, {"Ann", 100, 14}}, 0);
    // Later batches: only a better score replaces a row.
    store->Add(std::vector<Entry>{{"Bo", 600, 20}}, 0);
    // An equal score is no improvement: Bo must keep time 11 and not move to 21, or repeating a
    // score would cost a player the place in a tie.
    store->Add(std::vector<Entry>{{"Bo", 700, 21}}, 0);
    // The largest 32-bit signed score must come through whole, neither wrapped nor refused, and it
    // replaces a lower score for the same name in the same batch.
    store->Add(std::vector<Entry>{{"Cy", 700, 22}, {"Cy", 2147483647, 23}}, 0);
    const std::vector<Entry> rows = store->Top(1000);
    ASSERT_EQ(rows.size(), 3u);
    const struct {
        const char* name;
        int score;
        std::int64_t added;
    } expected[] = {{"Cy", 2147483647, 23}, {"Ann", 900, 12}, {"Bo", 700, 11}};
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].name, expected[i].name) << i;
        EXPECT_EQ(rows[i].score, expected[i].score) << i;
        EXPECT_EQ(rows[i].addedUnix, expected[i].added) << i;
    }
    EXPECT_EQ(store->RowCount(), 3);
}

// At 100 points each, b leads with time 5 and late is last with 7. The four at time 6 follow their
// bytes: B (0x42), Z (0x5A), a (0x61), ä (0xC3 first in UTF-8). A language-aware collation would
// put a before B, and the two kinds of store would then rank the same board differently.
TYPED_TEST(BoardStoreContract, TiesGoToTheEarlierEntryThenTheNameInByteOrder) {
    const auto store = this->Open();
    store->Add(
        std::vector<Entry>{{"b", 100, 5}, {"a", 100, 6}, {"Z", 100, 6}, {"ä", 100, 6}, {"B", 100, 6}, {"late", 100, 7}},
        0);
    EXPECT_EQ(this->Names(*store), (std::vector<std::string>{"b", "B", "Z", "a", "ä", "late"}));
    // The limit is applied after the full ordering, so a short list is the beginning of the long
    // one.
    EXPECT_EQ(this->Names(*store, 2), (std::vector<std::string>{"b", "B"}));
}

// The second add passes a cap of 3 over five rows, 50, 45, 40, 30 and 10. A, D and B stay; C is
// dropped although it was stored earlier, and E although it was just sent.
TYPED_TEST(BoardStoreContract, RemoveCountAndTheStoredRowCap) {
    const auto store = this->Open();
    store->Add(std::vector<Entry>{{"A", 50, 1}, {"B", 40, 1}, {"C", 30, 1}}, 0);
    store->Add(std::vector<Entry>{{"D", 45, 2}, {"E", 10, 2}}, 3);
    EXPECT_EQ(this->Names(*store), (std::vector<std::string>{"A", "D", "B"}));
    EXPECT_EQ(store->RowCount(), 3);
    EXPECT_TRUE(store->Remove("D"));
    // The result tells whether a row went, so a second removal of the same name and a name the
    // board does not hold both give false, without an exception.
    EXPECT_FALSE(store->Remove("D"));
    EXPECT_FALSE(store->Remove("Nobody"));
    EXPECT_EQ(this->Names(*store), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(store->RowCount(), 2);
}

TYPED_TEST(BoardStoreContract, CodesAreTheBoardsForEveryStoreOnItAndOnlyWellFormedOnesAreStored) {
    lbserver::Codes first;
    {
        // This store lives in a block of its own and is closed before the next ones open, so what
        // they read must have been kept on the board and not in the store object.
        const auto store = this->Open();
        first = store->GetCodes();
        EXPECT_TRUE(lbserver::IsValidReadCode(first.readCode)) << first.readCode;
        EXPECT_TRUE(lbserver::IsValidWriteCode(first.writeCode)) << first.writeCode;
        store->Add(std::vector<Entry>{{"Ann", 10, 1}}, 0);
    }
    const auto again = this->Open(), other = this->Open();
    EXPECT_EQ(again->GetCodes().readCode, first.readCode);
    EXPECT_EQ(again->GetCodes().writeCode, first.writeCode);
    EXPECT_EQ(this->Names(*again), std::vector<std::string>{"Ann"});

    // One store changes the codes and the other, already open and having read the old ones, must
    // give the new ones at its next call; codes held in memory without a check would fail here.
    const lbserver::Codes fresh = lbserver::MakeRandomCodes();
    other->SetCodes(fresh);
    EXPECT_EQ(again->GetCodes().readCode, fresh.readCode);
    EXPECT_EQ(again->GetCodes().writeCode, fresh.writeCode);
    EXPECT_THROW(other->SetCodes({"short", "codes"}), std::runtime_error);
    EXPECT_EQ(again->GetCodes().writeCode, fresh.writeCode) << "a refused change changes nothing";
}

// The stamp tells a running board to read the store again: it must move for every change committed
// through another store, and stand still for the store's own, so that the board can apply its own
// adds to the list it holds.
TYPED_TEST(BoardStoreContract, TheChangeStampMovesForWhatOthersCommitOnly) {
    // Each store's stamp is compared with earlier stamps of the same store and not with the
    // other's: the contract is about whether a stamp moves, not about its value.
    const auto serving = this->Open(), other = this->Open();
    const std::uint64_t start = serving->ChangeStamp(), otherStart = other->ChangeStamp();

    // Add returns the stamp that goes with its own change. Here it equals start because nobody
    // else has committed, which tells the caller that its list plus this add is complete.
    EXPECT_EQ(serving->Add(std::vector<Entry>{{"Ann", 100, 1}}, 0), start) << "as of its own add";
    EXPECT_EQ(serving->ChangeStamp(), start) << "its own add";
    const std::uint64_t seenByOther = other->ChangeStamp();
    EXPECT_NE(seenByOther, otherStart) << "the other store's add";

    // 50 is below Ann's 100, so no row changes, and other boards need not read the store again for
    // it.
    serving->Add(std::vector<Entry>{{"Ann", 50, 2}}, 0);
    EXPECT_EQ(other->ChangeStamp(), seenByOther) << "an add that changes nothing";

    other->Add(std::vector<Entry>{{"Bo", 10, 3}}, 0);
    // Bo's row was committed through the other store just before this add, so the stamp returned
    // must differ from start. Were it the same, the caller would add Cy to a list that lacks Bo
    // and take it for current.
    const std::uint64_t afterOthers = serving->Add(std::vector<Entry>{{"Cy", 20, 4}}, 0);
    EXPECT_NE(afterOthers, start) << "an add after someone else's";
    EXPECT_EQ(serving->ChangeStamp(), afterOthers) << "its stamp is the one the add gave";

    EXPECT_TRUE(other->Remove("Ann"));
    EXPECT_NE(serving->ChangeStamp(), afterOthers) << "the other's removal";
    // Read again after the removal, so that the next check sees the movement caused by the new
    // codes and not the one the removal already caused.
    const std::uint64_t beforeRotation = serving->ChangeStamp();
    other->SetCodes(lbserver::MakeRandomCodes());
    EXPECT_NE(serving->ChangeStamp(), beforeRotation) << "the other's new codes";
    EXPECT_EQ(this->Names(*serving), (std::vector<std::string>{"Cy", "Bo"}));
}

// Four threads add 4 * 10 * 8 = 320 different names, numbered 0 to 319, with scores of 10 * n + 1.
// Whatever the order of the writes, the 25 best must remain: 3191 down to 2951. A cap checked
// apart from the insert could leave too many rows or drop a better one.
TYPED_TEST(BoardStoreContract, TheStoredRowCapHoldsWhileStoresAddTogether) {
    constexpr int kCap = 25, kBatches = 10, kBatch = 8, kThreads = 4;
    const auto first = this->Open(), second = this->Open();
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is copied because the loop goes on changing t while the threads run.
        // The rest is taken by reference, and the join below comes before any of it goes out of
        // scope.
        writers.emplace_back([&, t] {
            // Even threads share one store and odd ones the other, so the test covers both several
            // threads inside one store and two connections writing against each other.
            BoardStore& store = t % 2 == 0 ? *first : *second;
            for (int b = 0; b < kBatches; ++b) {
                std::vector<Entry> batch;
                for (int i = 0; i < kBatch; ++i) {
                    // Gives each row a number of its own: thread 1, batch 2, row 3 is (10 + 2) * 8
                    // + 3 = 99, with a score of 991. No name repeats, so the cap alone decides
                    // what goes.
                    const int n = (t * kBatches + b) * kBatch + i;
                    batch.push_back({"p" + std::to_string(n), 10 * n + 1, 1});
                }
                // An exception leaving a thread's function would end the process; caught here, it
                // is a plain test failure. It also means that a store has to wait its turn when
                // another is writing, not throw.
                EXPECT_NO_THROW(store.Add(batch, kCap));
            }
        });
    }
    for (auto& w : writers) w.join();
    EXPECT_EQ(first->RowCount(), kCap);
    const std::vector<Entry> rows = second->Top(1000);
    ASSERT_EQ(rows.size(), static_cast<size_t>(kCap));
    const int total = kThreads * kBatches * kBatch;
    for (int i = 0; i < kCap; ++i) EXPECT_EQ(rows[i].score, 10 * (total - 1 - i) + 1) << "the best stay";
}

// The writer applies its adds to the list it holds instead of reading the store back: after every
// add the list must read as one rendered afresh from the store, through ties, names improving from
// outside the list, scores that are no better, and the stored-row cap.
TYPED_TEST(BoardStoreContract, TheBoardsListAfterEachAddIsTheStoresOwnTop) {
    // The list holds 8 rows, so the caps stand for three cases: none, one above the list's length,
    // where rows wait below the list, and one below it, where the cap itself shortens the list.
    for (const int maxStored : {0, 12, 5}) {
        SCOPED_TRACE("max stored rows " + std::to_string(maxStored));
        // Each cap gets boards of its own, so it starts with an empty store; rows left from the
        // round before would exceed the smaller cap.
        TypeParam boards;
        std::string why;
        // An assertion and not a skip: the fixture's SetUp has already found this kind of board
        // available, so a failure now is a real one.
        ASSERT_TRUE(boards.Ready(why)) << why;
        const auto store = boards.Open();
        lbserver::Board board(*store, 8, maxStored);
        // The seed is fixed and the standard defines this generator's output. Taking remainders
        // instead of using a library distribution makes the 300 draws the same on each platform,
        // so a failure can be repeated.
        std::mt19937 draw(7);
        for (int i = 0; i < 300; ++i) {
            // Just 20 names and 50 scores for 300 adds: ties, repeated names and scores that are
            // no better turn up often, and more names than the 8 listed leave some outside to
            // climb in.
            const std::string name = "p" + std::to_string(draw() % 20);
            const int score = static_cast<int>(draw() % 50) + 1;
            const lbserver::Board::Text after = board.Add(name, score);
            ASSERT_TRUE(after);
            // A board built now has no earlier list to work from, so its text comes from the
            // store; comparing whole texts catches a wrong order as well as a wrong row.
            lbserver::Board fresh(*store, 8, maxStored);
            ASSERT_EQ(*after, *fresh.Current().list) << "after " << name << " " << score;
        }
    }
}

// What someone else commits (an admin command, another instance) is in the next view, and an add
// sent with the write code it replaced is refused by the board's writer, however recently the board
// read its codes: the add commits nothing.
TYPED_TEST(BoardStoreContract, ARunningBoardSeesRemovalsAndNewCodesAtOnce) {
    const auto serving = this->Open();
    serving->Add(std::vector<Entry>{{"Cheat", 999, 1}, {"Fair", 5, 1}}, 0);
    lbserver::Board board(*serving, 100);
    // Makes sure that the board has already shown the list with Cheat in it; otherwise the name's
    // absence at the end would prove nothing.
    ASSERT_NE(board.Current().list->find("Cheat"), std::string::npos);
    // Taken before the change below, so this is the code a client would still be holding when the
    // codes are replaced.
    const lbserver::Codes old = board.LastCodes();

    const auto admin = this->Open();
    ASSERT_TRUE(admin->Remove("Cheat"));
    const lbserver::Codes rotated = lbserver::MakeRandomCodes();
    admin->SetCodes(rotated);

    // The board answers through a callback, so a promise turns the answer into a return value.
    // Waiting on the future also keeps the promise, captured by reference, alive until the answer
    // is in, and makes the two adds below run one after the other.
    const auto add = [&](const std::string& code, const std::string& name) {
        std::promise<lbserver::Board::Added> answer;
        board.Add(code, name, 7, [&](lbserver::Board::Added added) { answer.set_value(std::move(added)); });
        return answer.get_future().get();
    };
    // The board has not been asked for a view since the codes changed, so the refusal must come
    // from the store's present codes and not from those the board last read.
    const lbserver::Board::Added refused = add(old.writeCode, "Late");
    EXPECT_TRUE(refused.wrongCode);
    EXPECT_FALSE(refused.list);
    const lbserver::Board::Added taken = add(rotated.writeCode, "OnTime");
    EXPECT_FALSE(taken.wrongCode);
    ASSERT_TRUE(taken.list);
    EXPECT_NE(taken.list->find("OnTime"), std::string::npos) << *taken.list;

    const lbserver::Board::View view = board.Current();
    ASSERT_TRUE(view.list);
    EXPECT_EQ(view.list->find("Cheat"), std::string::npos) << *view.list;
    EXPECT_NE(view.list->find("Fair"), std::string::npos);
    EXPECT_EQ(view.codes.readCode, rotated.readCode);
    EXPECT_EQ(view.codes.writeCode, rotated.writeCode);
    // Read through the admin's store, so it shows what was committed and not what the board
    // believes: OnTime with 7, Fair with 5, and no Late.
    EXPECT_EQ(this->Names(*admin), (std::vector<std::string>{"OnTime", "Fair"})) << "the refused add stored nothing";
}

// The verified board kept beside each kind of board: two verified stores on one board stand for two
// service instances.
template <typename Boards>
class VerifiedStoreContract : public BoardStoreContract<Boards> {
protected:
    // A skip in the base's SetUp returns from that function only, so it has to be asked for here.
    // Without the check, stores would be opened on a PostgreSQL board that was never made ready.
    void SetUp() override {
        BoardStoreContract<Boards>::SetUp();
        if (this->IsSkipped()) return;
        board = this->Open();
        verified = board->OpenVerifiedStore();
        otherBoard = this->Open();
        other = otherBoard->OpenVerifiedStore();
    }

    // Builds a ticket in memory and stores nothing: a test has to insert it itself, and can thus
    // choose which instance does so or try the same ticket twice.
    static lbserver::Ticket Issued(const std::string& client, lbserver::UnixMs issuedMs) {
        lbserver::Ticket ticket;
        ticket.id = lbserver::MakeTicketId();
        ticket.seed = lbserver::MakeSeed();
        ticket.client = client;
        ticket.issuedMs = issuedMs;
        return ticket;
    }

    // A ticket taken through start and submit, its replay waiting.
    lbserver::Ticket Queued(const std::string& name, int timeMs, lbserver::UnixMs arrivedMs,
                            const std::string& replay) {
        // Times are counted back from the arrival: with arrivedMs 10000 the ticket is issued at
        // 8000 and started at 9000. Tests that prune or count by time depend on these offsets.
        lbserver::Ticket ticket = Issued("192.0.2.1", arrivedMs - 2000);
        EXPECT_TRUE(verified->Insert(ticket));
        EXPECT_TRUE(verified->StartIfIssued(ticket.id, arrivedMs - 1000));
        // The steps above changed the stored ticket, not this copy, so the copy is brought up to
        // date here before it is submitted and returned.
        ticket.state = lbserver::TicketState::Queued;
        ticket.startedMs = arrivedMs - 1000;
        ticket.arrivedMs = arrivedMs;
        ticket.name = name;
        ticket.claimedMs = timeMs;
        EXPECT_TRUE(verified->SubmitIfStarted(ticket, replay));
        return ticket;
    }

    // Only the worker holding a submission decides it.
    static constexpr const char* kHolder = "contract";
    // Claims whatever is next and tells whether it was the ticket expected; an empty queue gives
    // false. If another submission was ahead, that one is now claimed instead, so tests must take
    // tickets in the order they arrived.
    static bool TakeFromTheQueue(lbserver::VerifiedStore& store, const std::string& ticketId) {
        const std::optional<lbserver::VerifyClaim> claim = store.ClaimNext(kHolder, 3'600'000);
        return claim && claim->ticket.id == ticketId;
    }

    // Runs a submission all the way to an entry. Nothing older may be waiting when it is called,
    // or the claim takes that one and the expectation fails.
    lbserver::VerifiedEntry Accepted(const std::string& name, int timeMs, lbserver::UnixMs arrivedMs,
                                     const std::string& replay) {
        lbserver::Ticket ticket = Queued(name, timeMs, arrivedMs, replay);
        const lbserver::VerifiedEntry entry{lbserver::MakeEntryId(), name, timeMs, arrivedMs};
        EXPECT_TRUE(TakeFromTheQueue(*verified, ticket.id));
        ticket.state = lbserver::TicketState::Accepted;
        ticket.entry = entry.id;
        // The holder must be the name the claim was made with, and the ticket must already carry
        // its final state and the entry's id, since both are handed over together.
        EXPECT_EQ(verified->Accept(kHolder, ticket, entry), lbserver::VerifiedStore::Acceptance::Made);
        return entry;
    }

    // Members are destroyed in reverse order, so the verified stores declared below go before the
    // boards that opened them.
    std::unique_ptr<BoardStore> board, otherBoard;
    std::unique_ptr<lbserver::VerifiedStore> verified, other;
};

TYPED_TEST_SUITE(VerifiedStoreContract, Backends, BackendName);

// Each step is tried through one instance and repeated through the other, so the once-only rule
// has to come from the shared board and not from either object's memory.
TYPED_TEST(VerifiedStoreContract, ATicketIsStartedAndSubmittedOnceWhicheverInstanceAsks) {
    lbserver::Ticket ticket = this->Issued("192.0.2.1", 1000);
    ASSERT_TRUE(this->verified->Insert(ticket));
    EXPECT_FALSE(this->other->Insert(ticket)) << "its id is taken";
    EXPECT_FALSE(this->other->Find(lbserver::MakeTicketId())) << "no such ticket";

    EXPECT_TRUE(this->other->StartIfIssued(ticket.id, 2000));
    EXPECT_FALSE(this->verified->StartIfIssued(ticket.id, 2001)) << "started already";
    // The refused second start must not have moved the time from 2000 to 2001.
    EXPECT_EQ(this->verified->Find(ticket.id)->startedMs, 2000);

    // The length is given because the text holds a zero byte, at which a plain literal would stop:
    // 6 + 1 + 5 + 1 = 13 bytes. The last byte, 0xFF, is not valid UTF-8, so a replay stored as
    // text would not come back the same.
    const std::string replay("replay\0bytes\xff", 13);
    ticket.state = lbserver::TicketState::Queued;
    ticket.startedMs = 2000;
    ticket.arrivedMs = 3000;
    ticket.name = "Ann";
    ticket.claimedMs = 61234;
    lbserver::Ticket late = ticket;
    // The late copy differs in its name, so the name found below shows which of the two
    // submissions was kept.
    late.name = "Bo";
    EXPECT_TRUE(this->verified->SubmitIfStarted(ticket, replay));
    EXPECT_FALSE(this->other->SubmitIfStarted(late, "another replay")) << "submitted already";

    const std::optional<lbserver::Ticket> found = this->other->Find(ticket.id);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->state, lbserver::TicketState::Queued);
    EXPECT_EQ(found->seed, ticket.seed);
    EXPECT_EQ(found->client, "192.0.2.1");
    EXPECT_EQ(found->issuedMs, 1000);
    EXPECT_EQ(found->arrivedMs, 3000);
    EXPECT_EQ(found->name, "Ann");
    EXPECT_EQ(found->claimedMs, 61234);
    EXPECT_EQ(this->other->SubmittedReplay(ticket.id), replay) << "byte for byte";
}

// Longest leads with 90000 ms; First and Second tie at 60000 and are ordered by their arrivals,
// 11000 before 12000.
TYPED_TEST(VerifiedStoreContract, AcceptedEntriesRankLongestFirstThenByArrivalAndGoWithTheirReplays) {
    const lbserver::VerifiedEntry longest = this->Accepted("Longest", 90000, 10000, "longest replay");
    const lbserver::VerifiedEntry first = this->Accepted("First", 60000, 11000, "first replay");
    const lbserver::VerifiedEntry second = this->Accepted("Second", 60000, 12000, "second replay");

    std::vector<std::string> order;
    for (const lbserver::VerifiedEntry& entry : this->other->Top(10)) order.push_back(entry.name);
    EXPECT_EQ(order, (std::vector<std::string>{"Longest", "First", "Second"}));
    EXPECT_EQ(this->other->Top(1).size(), 1u);
    // Places count from 1, which leaves 0 free to mean that there is no such entry.
    EXPECT_EQ(this->other->PlaceOf(second.id), 3);
    EXPECT_EQ(this->other->PlaceOf(lbserver::MakeEntryId()), 0);
    EXPECT_EQ(this->other->EntryReplay(first.id), "first replay");

    lbserver::Ticket again = this->Queued("Again", 95000, 13000, "again replay");
    // Reuses the id of an entry already stored. The answer must be IdTaken with the claim left in
    // place, so that the same holder can try again with a new id, as happens just below.
    const lbserver::VerifiedEntry taken{first.id, "Again", 95000, 13000};
    EXPECT_TRUE(this->TakeFromTheQueue(*this->other, again.id));
    EXPECT_EQ(this->other->Accept(this->kHolder, again, taken), lbserver::VerifiedStore::Acceptance::IdTaken);
    const lbserver::VerifiedEntry fresh{lbserver::MakeEntryId(), "Again", 95000, 13000};
    again.state = lbserver::TicketState::Accepted;
    again.entry = fresh.id;
    EXPECT_EQ(this->other->Accept(this->kHolder, again, fresh), lbserver::VerifiedStore::Acceptance::Made);
    // The same holder asks through the other instance with another new id. The ticket is already
    // decided, so no second entry may come of it; the three rows counted at the end confirm that.
    EXPECT_EQ(this->verified->Accept(this->kHolder, again, {lbserver::MakeEntryId(), "Again", 95000, 13000}),
              lbserver::VerifiedStore::Acceptance::AlreadyDecided);
    EXPECT_FALSE(this->verified->SubmittedReplay(again.id)) << "the replay went to the entry";
    EXPECT_EQ(this->verified->EntryReplay(fresh.id), "again replay");
    EXPECT_EQ(this->verified->PlaceOf(fresh.id), 1);

    EXPECT_TRUE(this->verified->RemoveEntry(longest.id));
    EXPECT_FALSE(this->other->RemoveEntry(longest.id));
    EXPECT_FALSE(this->other->EntryReplay(longest.id));
    // Four entries were accepted and one removed; three also shows that neither the taken id nor
    // the repeated decision left a row behind.
    EXPECT_EQ(this->other->Top(10).size(), 3u);
}

// The started ticket, issued at 1500, lies between the two unstarted ones at 1000 and 2000, so
// counting or retiring it by mistake would show.
TYPED_TEST(VerifiedStoreContract, AClientsUnstartedTicketsAreCountedAndTheOldestRetiredFirst) {
    const lbserver::Ticket oldest = this->Issued("192.0.2.7", 1000), newer = this->Issued("192.0.2.7", 2000),
                           started = this->Issued("192.0.2.7", 1500), elsewhere = this->Issued("192.0.2.8", 500);
    for (const lbserver::Ticket& ticket : {oldest, newer, started, elsewhere})
        ASSERT_TRUE(this->verified->Insert(ticket));
    ASSERT_TRUE(this->verified->StartIfIssued(started.id, 2500));

    EXPECT_EQ(this->other->CountUnstarted("192.0.2.7", 0), 2);
    // From 1500 on, only the ticket issued at 2000 counts: the one from 1000 is too early, and the
    // one from 1500 has been started.
    EXPECT_EQ(this->other->CountUnstarted("192.0.2.7", 1500), 1) << "only those issued since";
    EXPECT_TRUE(this->other->RetireOldestUnstarted("192.0.2.7", 0));
    EXPECT_FALSE(this->verified->Find(oldest.id));
    EXPECT_TRUE(this->verified->Find(newer.id));
    EXPECT_TRUE(this->verified->Find(started.id)) << "a started ticket is not retired";
    EXPECT_TRUE(this->verified->RetireOldestUnstarted("192.0.2.7", 0));
    // Both unstarted tickets are gone by now, and the started one does not qualify, so there is
    // nothing left to retire.
    EXPECT_FALSE(this->verified->RetireOldestUnstarted("192.0.2.7", 0));
    EXPECT_EQ(this->verified->CountUnstarted("192.0.2.8", 0), 1) << "another address's own";
}

// A ticket refused before its game is queued is stored as ended, with its reason and without a
// replay; a replay left waiting goes with a refusal too.
TYPED_TEST(VerifiedStoreContract, AnEndedTicketIsStoredAsItEndedWithoutItsReplay) {
    lbserver::Ticket ticket = this->Issued("192.0.2.1", 1000);
    ASSERT_TRUE(this->verified->Insert(ticket));
    ASSERT_TRUE(this->verified->StartIfIssued(ticket.id, 2000));
    lbserver::Ticket ended = ticket;
    ended.state = lbserver::TicketState::Refused;
    ended.startedMs = 2000;
    ended.arrivedMs = 3000;
    ended.name = "Ann";
    ended.claimedMs = 4321;
    ended.reason = "the replay cannot be read";
    // Even a ticket that ends in refusal goes through the once-only submission step, here with an
    // empty replay, before Update writes how it ended. The empty replay must read back as none at
    // all.
    ASSERT_TRUE(this->verified->SubmitIfStarted(ended, {}));
    this->verified->Update(ended);
    const std::optional<lbserver::Ticket> found = this->other->Find(ticket.id);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->state, lbserver::TicketState::Refused);
    EXPECT_EQ(found->reason, "the replay cannot be read");
    EXPECT_EQ(found->name, "Ann");
    EXPECT_EQ(found->claimedMs, 4321);
    EXPECT_EQ(found->arrivedMs, 3000);
    EXPECT_FALSE(this->other->SubmittedReplay(ticket.id));

    lbserver::Ticket waiting = this->Queued("Bo", 5000, 6000, "bo's replay");
    // Shows that the replay was there before the refusal, so its absence afterwards is the work of
    // Update.
    ASSERT_EQ(this->other->SubmittedReplay(waiting.id), "bo's replay");
    waiting.state = lbserver::TicketState::Refused;
    waiting.reason = "refused by hand";
    this->other->Update(waiting);
    EXPECT_EQ(this->verified->Find(waiting.id)->state, lbserver::TicketState::Refused);
    EXPECT_FALSE(this->verified->SubmittedReplay(waiting.id)) << "a refused ticket keeps no replay";
}

// What the gauges show, the same from every instance: entries, tickets issued and not started since
// a time, started and not sent since a time, and submissions not yet decided.
TYPED_TEST(VerifiedStoreContract, TheCountsAreTheBoardsWhicheverInstanceCounts) {
    const lbserver::Ticket old = this->Issued("192.0.2.1", 1000), fresh = this->Issued("192.0.2.1", 5000),
                           startedOld = this->Issued("192.0.2.2", 1000), startedFresh = this->Issued("192.0.2.2", 1000);
    for (const lbserver::Ticket& ticket : {old, fresh, startedOld, startedFresh})
        ASSERT_TRUE(this->verified->Insert(ticket));
    ASSERT_TRUE(this->verified->StartIfIssued(startedOld.id, 2000));
    ASSERT_TRUE(this->other->StartIfIssued(startedFresh.id, 6000));
    // Ann is accepted while the queue is empty, and Bo arrives before Cy, so each claim in this
    // test finds the ticket it expects.
    this->Accepted("Ann", 9000, 7000, "ann's replay");
    const lbserver::Ticket verifying = this->Queued("Bo", 8000, 7100, "bo's replay");
    this->Queued("Cy", 8000, 7200, "cy's replay");
    ASSERT_TRUE(this->TakeFromTheQueue(*this->other, verifying.id));

    // Times of 0 leave nothing out: old and fresh are unstarted, startedOld and startedFresh are
    // running, Ann is the entry, and Bo, claimed, and Cy, queued, are both undecided.
    const lbserver::VerifiedCounts all = this->other->Count(0, 0);
    EXPECT_EQ(all.entries, 1);
    EXPECT_EQ(all.issued, 2);
    EXPECT_EQ(all.started, 2);
    EXPECT_EQ(all.waiting, 2) << "queued and being verified";
    // Both limits include their own moment: fresh was issued at exactly 5000 and startedFresh
    // started at exactly 6000. Entries and waiting submissions do not depend on the times and stay
    // as before.
    const lbserver::VerifiedCounts recent = this->verified->Count(5000, 6000);
    EXPECT_EQ(recent.issued, 1) << "issued since the first time";
    EXPECT_EQ(recent.started, 1) << "started since the second";
    EXPECT_EQ(recent.entries, 1);
    EXPECT_EQ(recent.waiting, 2);
}

// Old tickets that are over go; those issued since, and every submission still to decide, stay.
TYPED_TEST(VerifiedStoreContract, PruningDropsTheOldTicketsThatAreOverOnly) {
    const lbserver::Ticket unstarted = this->Issued("192.0.2.1", 1000), recent = this->Issued("192.0.2.1", 9000);
    ASSERT_TRUE(this->verified->Insert(unstarted));
    ASSERT_TRUE(this->verified->Insert(recent));
    const lbserver::Ticket waiting = this->Queued("Ann", 5000, 3000, "ann's replay");
    const lbserver::Ticket verifying = this->Queued("Bo", 5000, 3100, "bo's replay");
    lbserver::Ticket refused = this->Queued("Cy", 5000, 3200, "cy's replay");
    refused.state = lbserver::TicketState::Refused;
    // Refused before anything is claimed, which leaves Ann and then Bo next in the queue for the
    // two claims below.
    this->verified->Update(refused);
    ASSERT_TRUE(this->TakeFromTheQueue(*this->verified, waiting.id));
    lbserver::Ticket accepted = waiting;
    const lbserver::VerifiedEntry entry{lbserver::MakeEntryId(), "Ann", 5000, 3000};
    accepted.state = lbserver::TicketState::Accepted;
    accepted.entry = entry.id;
    ASSERT_EQ(this->verified->Accept(this->kHolder, accepted, entry), lbserver::VerifiedStore::Acceptance::Made);
    ASSERT_TRUE(this->TakeFromTheQueue(*this->verified, verifying.id));
    // Queued after both claims, so it is still untouched when the pruning runs.
    const lbserver::Ticket queued = this->Queued("Dee", 5000, 3300, "dee's replay");

    // All but recent were issued before 8000, the submitted ones between 1000 and 1300. Age alone
    // would therefore drop Bo and Dee too; they stay because they are undecided.
    this->other->Prune(8000);
    EXPECT_FALSE(this->verified->Find(unstarted.id));
    EXPECT_FALSE(this->verified->Find(refused.id));
    EXPECT_FALSE(this->verified->Find(accepted.id));
    EXPECT_TRUE(this->verified->Find(recent.id)) << "issued since";
    EXPECT_TRUE(this->verified->Find(verifying.id)) << "being verified";
    EXPECT_EQ(this->verified->SubmittedReplay(queued.id), "dee's replay") << "waiting";
    EXPECT_EQ(this->verified->EntryReplay(entry.id), "ann's replay") << "an entry outlives its ticket";
}

}  // namespace
