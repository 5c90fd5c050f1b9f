// What only the PostgreSQL board store does, against a real server of the tests' own: several
// stores on one database stand for several service instances (starting together, sharing the repeat
// rule and the add limit), a board damaged under it, lost sessions. What every store does is in
// leaderboard_store_contract_test.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Codes.h"
#include "PgStore.h"
#include "PostgresFixture.h"

namespace {

using lbserver::Entry;
using lbserver::PgStore;

class PgStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Tests share the server but not a database, so rows, codes and counters from one test
        // cannot reach another.
        server = pgtest::Postgres::Shared();
        if (server == nullptr) GTEST_SKIP() << pgtest::Postgres::SkipReason();
        url = server->NewDatabase();
        ASSERT_FALSE(url.empty()) << server->lastError;
    }

    std::vector<Entry> Top(PgStore& store, int maxRows = 1000) { return store.Top(maxRows); }

    void Add(PgStore& store, std::vector<Entry> entries, int maxStoredRows = 0) { store.Add(entries, maxStoredRows); }

    pgtest::Postgres* server = nullptr;
    std::string url;
};

TEST_F(PgStoreTest, InstancesStartingTogetherShareOneSetOfCodes) {
    constexpr int kInstances = 6;
    // Each thread writes to its own element, so no lock is needed. The vectors have their full
    // size before the threads start and must not grow while they run.
    std::vector<lbserver::Codes> seen(kInstances);
    std::vector<std::string> failures(kInstances);
    std::vector<std::thread> starts;
    for (int i = 0; i < kInstances; ++i) {
        starts.emplace_back([&, i] {
            // An exception that leaves a thread function ends the whole program, so the text is
            // kept and checked after the join.
            try {
                seen[i] = PgStore(url).GetCodes();
            } catch (const std::exception& e) {
                failures[i] = e.what();
            }
        });
    }
    for (auto& t : starts) t.join();
    for (int i = 0; i < kInstances; ++i) {
        // Checked before the codes, since a store that failed to open leaves them empty and would
        // give misleading messages.
        ASSERT_EQ(failures[i], "") << "instance " << i;
        EXPECT_TRUE(lbserver::IsValidReadCode(seen[i].readCode)) << seen[i].readCode;
        EXPECT_TRUE(lbserver::IsValidWriteCode(seen[i].writeCode)) << seen[i].writeCode;
        EXPECT_EQ(seen[i].readCode, seen[0].readCode);
        EXPECT_EQ(seen[i].writeCode, seen[0].writeCode);
    }
    // The codes are made once per database: opening the same one again returns them, while a new
    // database gets a different set.
    EXPECT_EQ(PgStore(url).GetCodes().writeCode, seen[0].writeCode) << "a later start keeps the codes";
    EXPECT_NE(PgStore(server->NewDatabase()).GetCodes().writeCode, seen[0].writeCode) << "another board, other codes";
}

TEST_F(PgStoreTest, RepeatRuleIsSharedByInstances) {
    PgStore first(url), second(url);
    lbserver::LimitRules rules;
    rules.repeatWindow = std::chrono::milliseconds(60000);
    auto a = first.MakeLimits(rules), b = second.MakeLimits(rules);
    const lbserver::SteadyTime now = std::chrono::steady_clock::now();
    const struct {
        lbserver::RequestLimits* limits;
        const char* client;
        const char* target;
        bool repeat;
    } steps[] = {
        {a.get(), "10.0.0.1", "/add/Ann/1", false}, {b.get(), "10.0.0.1", "/add/Ann/1", true},
        {b.get(), "10.0.0.2", "/add/Ann/1", false}, {a.get(), "10.0.0.1", "/add/Ann/2", false},
        {b.get(), "10.0.0.1", "/add/Ann/1", false}, {a.get(), "10.0.0.1", "/add/Ann/1", true},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        EXPECT_EQ(steps[i].limits->IsRepeatedAdd(steps[i].client, steps[i].target, now), steps[i].repeat)
            << "step " << i;
    }

    // The window is counted on the service's clock (the one given), shared through the database: an
    // instance's clock 30 s on is 30 s on for the rule.
    using std::chrono::seconds;
    auto fromFirst = first.MakeLimits(rules), fromSecond = second.MakeLimits(rules);
    EXPECT_FALSE(fromFirst->IsRepeatedAdd("10.0.0.3", "/x", now));
    EXPECT_TRUE(fromSecond->IsRepeatedAdd("10.0.0.3", "/x", now + seconds(30))) << "within the window";
    EXPECT_FALSE(fromFirst->IsRepeatedAdd("10.0.0.3", "/x", now + seconds(30 + 61))) << "past the window";
}

TEST_F(PgStoreTest, AddTokensAreSharedByInstancesUnderConcurrency) {
    constexpr int kBurst = 30, kThreadsPerInstance = 4, kTries = 20;
    PgStore first(url), second(url);
    lbserver::LimitRules rules;
    rules.addsPerSecond = 0.001;
    rules.addBurst = kBurst;
    auto a = first.MakeLimits(rules), b = second.MakeLimits(rules);
    std::atomic<int> granted = 0;
    std::vector<std::thread> clients;
    for (int t = 0; t < 2 * kThreadsPerInstance; ++t) {
        clients.emplace_back([&, t] {
            lbserver::RequestLimits& limits = t % 2 == 0 ? *a : *b;
            for (int i = 0; i < kTries; ++i) granted += limits.TakeAddToken("192.0.2.7", {}) ? 1 : 0;
        });
    }
    for (auto& c : clients) c.join();
    EXPECT_EQ(granted, kBurst);
    EXPECT_TRUE(b->TakeAddToken("192.0.2.8", {})) << "another address has its own bucket";

    // One token every 100 s on the service's clock.
    rules.addsPerSecond = 0.01;
    rules.addBurst = 1;
    auto slow = first.MakeLimits(rules);
    const lbserver::SteadyTime now = std::chrono::steady_clock::now();
    using std::chrono::seconds;
    EXPECT_TRUE(slow->TakeAddToken("192.0.2.9", now));
    EXPECT_FALSE(slow->TakeAddToken("192.0.2.9", now));
    EXPECT_FALSE(slow->TakeAddToken("192.0.2.9", now + seconds(50))) << "half a token";
    EXPECT_TRUE(slow->TakeAddToken("192.0.2.9", now + seconds(150))) << "refilled";

    rules.addsPerSecond = 0;
    auto unlimited = first.MakeLimits(rules);
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(unlimited->TakeAddToken("192.0.2.7", {}));
}

TEST_F(PgStoreTest, BrokenOrUnfitBoardsAreRefusedWithAReason) {
    {
        PgStore made(url);  // A board with codes, for the cases below to damage.
    }
    const struct {
        const char* damage;
        const char* message;
    } cases[] = {
        {"DELETE FROM rollguard_meta", "lost its access codes"},
        {"UPDATE rollguard_meta SET value = 'XYZ' WHERE key = 'read_code'", "malformed access codes"},
        {"DELETE FROM rollguard_meta WHERE key = 'write_code'", "malformed access codes"},
        {"DELETE FROM rollguard_version", "change counter"},
    };
    for (const auto& c : cases) {
        // Each case damages a new database, so the cases do not add up. The store that creates the
        // board is closed again before the SQL runs.
        const std::string board = server->NewDatabase();
        { PgStore made(board); }
        ASSERT_TRUE(server->Execute(board, c.damage)) << server->lastError;
        // The refusal may come from the constructor or from the first use of the change counter,
        // so both calls are inside the block. Reaching ADD_FAILURE means neither of them threw.
        try {
            PgStore broken(board);
            broken.ChangeStamp();
            ADD_FAILURE() << "accepted after: " << c.damage;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.damage << ": " << e.what();
        }
    }

    // Names are stored as UTF-8 text, so a database with another encoding must be turned down when
    // it is opened, not at the first name it cannot hold.
    const std::string latin1 = server->NewDatabase("LATIN1");
    ASSERT_FALSE(latin1.empty()) << server->lastError;
    try {
        PgStore store(latin1);
        ADD_FAILURE() << "a LATIN1 database was accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("UTF8"), std::string::npos) << e.what();
    }

    try {
        // The timeout in the connection string bounds the attempt if the refusal does not come at
        // once.
        PgStore store("postgresql://rollguard@127.0.0.1:1/none?connect_timeout=5");
        ADD_FAILURE() << "a closed port was accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("cannot connect to PostgreSQL"), std::string::npos) << e.what();
    }
}

TEST_F(PgStoreTest, LostSessionsAreOpenedAgainAndNothingAcknowledgedIsLost) {
    PgStore store(url);
    std::vector<std::string> acknowledged;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 5; ++i) {
            const std::string name = "r" + std::to_string(round) + "-" + std::to_string(i);
            const Entry entry{name, round * 10 + i, 1};
            try {
                store.Add({&entry, 1}, 0);
                acknowledged.push_back(name);
            } catch (const std::exception&) {}
        }
        // Every session of this board ends, as when the server restarts or a proxy drops them.
        ASSERT_TRUE(server->Execute(server->Url("postgres"),
                                    "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" +
                                        url.substr(url.rfind('/') + 1, url.find('?') - url.rfind('/') - 1) + "'"))
            << server->lastError;
    }
    EXPECT_EQ(acknowledged.size(), 15u) << "a lost session is opened again and the add sent once more";
    const std::vector<Entry> rows = store.Top(100);
    std::vector<std::string> stored;
    for (const Entry& row : rows) stored.push_back(row.name);
    for (const std::string& name : acknowledged) {
        EXPECT_NE(std::find(stored.begin(), stored.end(), name), stored.end()) << name;
    }
}

TEST_F(PgStoreTest, SessionsAreNamedForTheServersActivityView) {
    PgStore store(url);
    const std::string database = url.substr(url.rfind('/') + 1, url.find('?') - url.rfind('/') - 1);
    const std::string named = "DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_stat_activity WHERE datname = '" + database +
                              "' AND application_name = 'rollguard-leaderboard') THEN RAISE EXCEPTION 'unnamed'; "
                              "END IF; END $$";
    EXPECT_TRUE(server->Execute(server->Url("postgres"), named)) << server->lastError;
}

}  // namespace
