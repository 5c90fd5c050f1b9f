// The queue of submissions waiting for verification in the board's database, shared by every
// instance on it: each submission taken by one worker at a time under a lease, taken again once the
// lease runs out, decided only by its holder; its bounds across instances; instances that only
// verify; and three instances on one PostgreSQL board, one killed in the middle of a game.

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "BoardStore.h"
#include "CommandOutput.h"
#include "PostgresFixture.h"
#include "VerifiedBoardRig.h"
#include "WaitUntil.h"

namespace {

namespace fs = std::filesystem;
using lbserver::Admission;
using lbserver::TicketState;
using lbserver::VerifiedStore;

constexpr std::int64_t kHourMs = 3'600'000;

// Two store sessions on one board, as two instances have them.
class SharedQueue : public vtest::OnEachStore {
protected:
    void SetUp() override {
        OnEachStore::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        board = lbserver::OpenBoardStore(db);
        one = board->OpenVerifiedStore();
        two = board->OpenVerifiedStore();
    }
    void TearDown() override {
        one.reset();
        two.reset();
        board.reset();
        OnEachStore::TearDown();
    }

    // A started ticket of `client` sent with a replay through `store`; its id.
    std::string Send(VerifiedStore& store, const std::string& client, lbserver::UnixMs arrived,
                     const lbserver::QueueBounds& bounds = {}) {
        lbserver::Ticket ticket;
        ticket.id = lbserver::MakeTicketId();
        ticket.client = client;
        ticket.issuedMs = arrived - 2;
        EXPECT_TRUE(store.Insert(ticket));
        EXPECT_TRUE(store.StartIfIssued(ticket.id, arrived - 1));
        ticket.state = TicketState::Queued;
        ticket.arrivedMs = arrived;
        ticket.name = "Ann";
        ticket.claimedMs = 1000;
        last = store.Enqueue(ticket, "replay of " + ticket.id, bounds);
        return ticket.id;
    }
    static lbserver::VerifiedEntry Entry() { return {lbserver::MakeEntryId(), "Ann", 1000, 1}; }

    std::unique_ptr<lbserver::BoardStore> board;
    std::unique_ptr<VerifiedStore> one, two;
    lbserver::Enqueued last;
};

INSTANTIATE_TEST_SUITE_P(Stores, SharedQueue, ::testing::Values("sqlite", "postgresql"));

TEST_P(SharedQueue, EachSubmissionIsTakenByOneWorkerAtATimeOldestFirst) {
    const std::string first = Send(*one, "127.0.0.1", 10), second = Send(*two, "127.0.0.2", 20);
    const auto a = one->ClaimNext("A", kHourMs);
    const auto b = two->ClaimNext("B", kHourMs);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->ticket.id, first);
    EXPECT_EQ(b->ticket.id, second);
    EXPECT_EQ(a->replay, "replay of " + first);
    EXPECT_EQ(a->ticket.name, "Ann");
    EXPECT_EQ(a->attempts, 1);
    EXPECT_FALSE(one->ClaimNext("C", kHourMs)) << "both are taken under live leases";
    EXPECT_TRUE(one->WaitingSubmissions().empty()) << "being verified is not waiting";
    EXPECT_EQ(one->Find(first)->state, TicketState::Verifying);

    EXPECT_FALSE(two->Refuse(first, "B", "not B's to decide"));
    EXPECT_EQ(two->Accept("B", a->ticket, Entry()), VerifiedStore::Acceptance::AlreadyDecided);
    EXPECT_TRUE(one->Refuse(first, "A", "the replayed game did not end"));
    EXPECT_FALSE(one->Refuse(first, "A", "twice")) << "decided once";
    EXPECT_EQ(two->Find(first)->reason, "the replayed game did not end");
    EXPECT_EQ(two->Accept("B", b->ticket, Entry()), VerifiedStore::Acceptance::Made);
    EXPECT_EQ(one->Top(10).size(), 1u);
    EXPECT_FALSE(one->SubmittedReplay(first) || one->SubmittedReplay(second)) << "a decided ticket keeps no replay";
}

// A worker whose instance dies renews nothing: its lease runs out (here: renewed to a millisecond),
// another takes the submission again, and the first can no longer renew, release or decide it.
TEST_P(SharedQueue, ALeaseThatRunsOutIsTakenAgainAndOnlyItsNewHolderDecides) {
    const std::string id = Send(*one, "127.0.0.1", 10);
    const auto dead = one->ClaimNext("dead", kHourMs);
    ASSERT_TRUE(dead);
    EXPECT_FALSE(two->ClaimNext("live", kHourMs));
    ASSERT_TRUE(one->RenewLease(id, "dead", 1));
    std::optional<lbserver::VerifyClaim> live;
    ASSERT_TRUE(testwait::WaitUntil([&] { return (live = two->ClaimNext("live", kHourMs)).has_value(); }));
    EXPECT_EQ(live->ticket.id, id);
    EXPECT_EQ(live->attempts, 2) << "the run cut off counts";
    EXPECT_FALSE(one->RenewLease(id, "dead", kHourMs));
    EXPECT_FALSE(one->Release(id, "dead", 0, false));
    EXPECT_EQ(one->Accept("dead", dead->ticket, Entry()), VerifiedStore::Acceptance::AlreadyDecided);
    EXPECT_TRUE(two->RenewLease(id, "live", kHourMs));
    EXPECT_EQ(two->Accept("live", live->ticket, Entry()), VerifiedStore::Acceptance::Made);
    EXPECT_EQ(one->Find(id)->state, TicketState::Accepted);
    EXPECT_EQ(one->Top(10).size(), 1u);
}

// A run stopped with its service costs no attempt and is due again at once; a run that could not
// decide counts and waits its turn, in the queue meanwhile.
TEST_P(SharedQueue, AReleasedSubmissionWaitsItsTurnAndAnInterruptedRunCostsNoAttempt) {
    const std::string id = Send(*one, "127.0.0.1", 10);
    ASSERT_TRUE(one->ClaimNext("A", kHourMs));
    ASSERT_TRUE(one->Release(id, "A", 0, false));
    const auto again = two->ClaimNext("B", kHourMs);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->attempts, 1);
    ASSERT_TRUE(two->Release(id, "B", kHourMs, true));
    EXPECT_EQ(one->Find(id)->state, TicketState::Queued);
    EXPECT_FALSE(one->ClaimNext("A", kHourMs)) << "not due for an hour";
    ASSERT_EQ(one->WaitingSubmissions().size(), 1u) << "it still holds its place";
    EXPECT_EQ(one->WaitingSubmissions()[0].ticketId, id);
}

// The bounds count what every instance queued; a full queue gives the newcomer the place of the
// newest submission of the address with the most waiting, whose ticket is started again.
TEST_P(SharedQueue, TheQueuesBoundsHoldAcrossInstances) {
    const lbserver::QueueBounds bounds{3, 2};
    Send(*one, "flood", 10, bounds);
    const std::string newest = Send(*two, "flood", 20, bounds);
    EXPECT_TRUE(last.queued);
    Send(*one, "flood", 30, bounds);
    EXPECT_EQ(last.admission, Admission::AddressFull);
    EXPECT_FALSE(last.queued);
    Send(*one, "other", 40, bounds);
    EXPECT_TRUE(last.queued);
    const std::string honest = Send(*two, "honest", 50, bounds);
    ASSERT_TRUE(last.queued);
    EXPECT_EQ(last.evicted, newest);
    EXPECT_EQ(one->Find(newest)->state, TicketState::Started) << "it may be sent once more";
    EXPECT_FALSE(one->SubmittedReplay(newest));
    EXPECT_EQ(one->Find(honest)->state, TicketState::Queued);
    EXPECT_EQ(one->WaitingSubmissions().size(), 3u);
    Send(*one, "late", 60, bounds);
    EXPECT_TRUE(last.queued) << "an address with none waiting is never refused: the flood's last one gives way";
    Send(*two, "late", 70, bounds);
    EXPECT_EQ(last.admission, Admission::QueueFull) << "no address holds more than the newcomer's one";
}

// A board from before the queue had its columns: a submission an older version left being verified
// when it stopped is taken at once by the first worker of the new one.
using OlderBoard = vtest::OnEachStore;
INSTANTIATE_TEST_SUITE_P(Stores, OlderBoard, ::testing::Values("sqlite", "postgresql"));

TEST_P(OlderBoard, KeepsItsWaitingSubmissionsInTheQueue) {
    const std::unique_ptr<lbserver::BoardStore> board = lbserver::OpenBoardStore(db);
    const std::string columns =
        "(id text PRIMARY KEY, seed bigint NOT NULL, client text NOT NULL, state text NOT NULL, issued bigint NOT "
        "NULL, started bigint NOT NULL, arrived bigint NOT NULL, name text NOT NULL, claimed integer NOT NULL, "
        "reason text NOT NULL, entry text NOT NULL, replay ";
    const std::string row = " VALUES ('t1', 5, '127.0.0.1', 'verifying', 1, 2, 3, 'Ann', 1000, '', '', ";
    if (GetParam() == "sqlite") {
        sqlite3* file = nullptr;
        ASSERT_EQ(sqlite3_open(db.c_str(), &file), SQLITE_OK);
        const std::string sql =
            "CREATE TABLE verified_tickets" + columns + "BLOB); INSERT INTO verified_tickets" + row + "x'00ff')";
        EXPECT_EQ(sqlite3_exec(file, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(file);
        sqlite3_close(file);
    } else {
        pgtest::Postgres& server = *pgtest::Postgres::Shared();
        ASSERT_TRUE(server.Execute(db, "CREATE TABLE rollguard_verified_tickets" + columns + "bytea)"))
            << server.lastError;
        ASSERT_TRUE(server.Execute(db, "INSERT INTO rollguard_verified_tickets" + row + "'\\x00ff'::bytea)"))
            << server.lastError;
    }
    const std::unique_ptr<VerifiedStore> store = board->OpenVerifiedStore();
    const auto claim = store->ClaimNext("new", kHourMs);
    ASSERT_TRUE(claim);
    EXPECT_EQ(claim->ticket.id, "t1");
    EXPECT_EQ(claim->replay, std::string("\x00\xff", 2));
    EXPECT_EQ(claim->attempts, 1);
    EXPECT_EQ(store->Accept("new", claim->ticket, {lbserver::MakeEntryId(), "Ann", 1000, 3}),
              VerifiedStore::Acceptance::Made);
}

TEST(VerifyOnlyCommandLine, IsAUsageErrorButWithAPostgresqlBoardAndAVerifier) {
    const fs::path dir = lbtest::MakeTempDir("rollguard-verify-only");
    const std::string sqlite = "--db '" + (dir / "board.db").string() + "'";
    const std::string pg = "--db postgresql://rollguard@127.0.0.1:1/none";
    const std::string verifier = std::string(" --verifier '") + ROLLGUARD_BIN + "'";
    const std::string cases[] = {
        "--verify-only " + sqlite + verifier,
        "--verify-only " + pg,
        "--verify-only --listen 127.0.0.1:0 " + pg + verifier,
        "--verify-only --web-root '" + dir.string() + "' " + pg + verifier,
        pg + verifier,  // neither --listen nor --verify-only
    };
    for (const std::string& args : cases) {
        const std::string command = std::string(ROLLGUARD_SERVER_BIN) + " " + args + " >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << args;
    }
    EXPECT_FALSE(fs::exists(dir / "board.db")) << "a usage error made a board";
    const CommandOutput help = RunCommand(std::string(ROLLGUARD_SERVER_BIN) + " --help");
    EXPECT_NE(help.out.find("--verify-only"), std::string::npos);
    EXPECT_NE(help.out.find("--verify-lease"), std::string::npos);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

// A verifier stand-in for instance `name`: it marks each run (its name and pid), holds the game
// until the file `go` exists, then says the game ended at the claimed 1000 ms.
std::string HeldVerifier(const fs::path& dir, const std::string& name) {
    const fs::path file = dir / ("verifier-" + name);
    const std::string mark = (dir / ("running-" + name + "-$$")).string();
    std::ofstream(file) << "#!/bin/sh\n[ \"$1\" = --version ] && exit 1\n"
                        << "echo $$ > \"" << mark << ".part\" && mv \"" << mark << ".part\" \"" << mark << "\"\n"
                        << "while [ ! -e '" << (dir / "go").string() << "' ]; do sleep 0.02; done\n"
                        << R"(echo '{"estat":"JocAcabat","tempsJocMs":1000,"verifiedTimeMs":1000}')"
                        << "\n";
    fs::permissions(file, fs::perms::owner_all);
    return file.string();
}

// The instances whose verifier has started a run: name -> runs.
std::map<std::string, int> Runs(const fs::path& dir) {
    std::map<std::string, int> runs;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string file = entry.path().filename().string();
        if (!file.starts_with("running-") || file.ends_with(".part")) continue;
        ++runs[file.substr(8, file.find('-', 8) - 8)];
    }
    return runs;
}

TEST(VerifyInstances, ThreeInstancesDecideEverySubmissionOnceThoughOneIsKilledMidGame) {
    pgtest::Postgres* server = pgtest::Postgres::Shared();
    if (server == nullptr) GTEST_SKIP() << pgtest::Postgres::SkipReason();
    const std::string db = server->NewDatabase();
    ASSERT_FALSE(db.empty()) << server->lastError;
    const fs::path dir = lbtest::MakeTempDir("rollguard-verify-instances");
    const std::vector<std::string> shared = {"--db",           db,    "--verify-lease",       "2",
                                             "--verify-queue", "100", "--verify-per-address", "100"};
    const auto launch = [&](const std::string& name, std::vector<std::string> args) {
        auto process = std::make_unique<lbtest::ServiceProcess>();
        args.insert(args.end(), shared.begin(), shared.end());
        args.insert(args.end(), {"--verifier", HeldVerifier(dir, name)});
        EXPECT_TRUE(process->Start(args, dir / (name + ".log"))) << lbtest::ReadFile(dir / (name + ".log"));
        return process;
    };
    auto serving = launch("serving", {"--listen", "127.0.0.1:0"});
    auto doomed = launch("doomed", {"--verify-only"});
    auto steady = launch("steady", {"--verify-only"});
    ASSERT_GT(serving->port, 0);

    constexpr int kSubmissions = 6;
    std::vector<std::string> tickets;
    for (int i = 0; i < kSubmissions; ++i) {
        const vtest::Answer issued = vtest::Call(serving->port, "POST", "/verified/v1/tickets");
        ASSERT_EQ(issued.status, 201) << issued.body;
        const std::string ticket = issued.Json()["ticket"];
        ASSERT_EQ(vtest::Call(serving->port, "POST", "/verified/v1/tickets/" + ticket + "/start").status, 204);
        rg::replay::Replay game;
        game.header.build = "rollguard (a stand-in)";
        game.header.seed = issued.Json()["seed"];
        game.header.settings = "{}";
        game.frames.resize(1);
        const vtest::Answer sent =
            vtest::Call(serving->port, "POST",
                        "/verified/v1/tickets/" + ticket + "/replay?name=P" + std::to_string(i) + "&time=1000",
                        vtest::Encoded(game));
        ASSERT_EQ(sent.status, 202) << sent.body;
        tickets.push_back(ticket);
    }
    // Every instance takes a game of its own from the queue, and holds it.
    ASSERT_TRUE(testwait::WaitUntil([&] { return Runs(dir).size() == 3; })) << "runs started: " << Runs(dir).size();
    doomed->Signal(SIGKILL);  // In the middle of its game: nothing of its own is cleaned up.
    std::ofstream(dir / "go") << "";

    std::set<std::string> entries;
    for (const std::string& ticket : tickets) {
        nlohmann::json status;
        ASSERT_TRUE(testwait::WaitUntil([&] {
            status = vtest::Call(serving->port, "GET", "/verified/v1/tickets/" + ticket).Json();
            return status.value("status", "") == "accepted" || status.value("status", "") == "refused";
        })) << status.dump();
        EXPECT_EQ(status["status"], "accepted") << status.dump();
        entries.insert(status.value("entry", ""));
    }
    EXPECT_EQ(entries.size(), static_cast<size_t>(kSubmissions));
    const nlohmann::json top = vtest::Call(serving->port, "GET", "/verified/v1/top").Json();
    std::set<std::string> listed;
    for (const nlohmann::json& entry : top["entries"]) listed.insert(entry["id"].get<std::string>());
    EXPECT_EQ(listed, entries) << "one entry for each submission, none twice: " << top.dump();
    const std::map<std::string, int> runs = Runs(dir);
    int total = 0;
    for (const auto& [name, count] : runs) total += count;
    EXPECT_GE(total, kSubmissions + 1) << "the killed instance's game was played once more, by another";
    EXPECT_EQ(runs.at("doomed"), 1);

    for (auto* process : {serving.get(), steady.get()}) {
        const int status = process->Signal(SIGTERM);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    if (HasFailure()) {
        for (const char* name : {"serving", "doomed", "steady"})
            std::cerr << name << ":\n" << lbtest::ReadFile(dir / (std::string(name) + ".log"));
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

}  // namespace
