// Two rollguard-leaderboard programs on one PostgreSQL board, as behind a load balancer: the
// game's HTTP client talks to both, the board is the tests' own throw-away PostgreSQL server.

#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "LeaderboardServiceFixture.h"
#include "PostgresFixture.h"
#include "platform/http/Http.h"
#include "scores/LeaderboardProtocol.h"

namespace {

namespace fs = std::filesystem;
using lbtest::ReadSettings;
using lbtest::ServiceProcess;

// The service sends this refusal with status 200, so tests must look for it in the body.
constexpr std::string_view kRefusal = "ERROR SAME REQUEST WITHIN A SECOND";

// "w<writer>-<index>"; built by appending (GCC 12 warns falsely on literal + std::string here).
std::string WriterRowName(int writer, int index) {
    // Writer 1 and index 12 give "w1-12". Names differ between writers and between rows, so a lost
    // row can be told by its name.
    std::string name = "w";
    name.append(std::to_string(writer)).append("-").append(std::to_string(index));
    return name;
}

struct Reply {
    long status = 0;
    std::string body;
};

Reply Get(const std::string& url) {
    // A new client for each call keeps one request from affecting the next. Running out of the 20
    // seconds is recorded as a failure without leaving the function, so the caller still gets a
    // Reply to check.
    auto http = rg::MakeCurlHttp({});
    const auto request = http->Get(url);
    EXPECT_TRUE(http->WaitIdle(20)) << url;
    return Reply{request->Status(), request->Body()};
}

std::set<std::string> Names(const Reply& reply) {
    std::set<std::string> names;
    // A body that cannot be read as a list gives an empty set, the same result as an empty board.
    // Tests that must tell a refusal from no rows look at the status or the body too.
    for (const auto& row : lbproto::ToListHighToLow(reply.body).value_or(std::vector<lbproto::Score>{})) {
        names.insert(row.playerName);
    }
    return names;
}

// One service program on the shared board, with a settings file of its own.
struct Instance {
    // Held by pointer, so the process object keeps its address when the Instance is moved.
    std::unique_ptr<ServiceProcess> process;
    fs::path settings;
    std::string base, readCode, writeCode;

    std::string FetchUrl() const { return base + readCode + "/pipe"; }
    std::string AddUrl(const std::string& name, int score) const {
        // The name is escaped here, so callers pass it as plain text.
        return base + writeCode + "/add-pipe/" + lbproto::EscapeName(name) + "/" + std::to_string(score);
    }
};

class PgServices : public ::testing::Test {
protected:
    void SetUp() override {
        // The PostgreSQL server is shared between tests, but each test gets a new database and so
        // starts from an empty board with its own codes.
        server = pgtest::Postgres::Shared();
        if (server == nullptr) GTEST_SKIP() << pgtest::Postgres::SkipReason();
        // A ninth launch in one test would move the vector's elements and leave the references
        // held by that test dangling; raise this number first.
        instances.reserve(8);  // References to instances stay valid while more start.
        dir = lbtest::MakeTempDir("rollguard-lbpg");
        ASSERT_FALSE(dir.empty());
        url = server->NewDatabase();
        ASSERT_FALSE(url.empty()) << server->lastError;
    }

    void TearDown() override {
        for (Instance& instance : instances) {
            // A test may have killed an instance already, so only running ones get SIGTERM. They
            // must then end with exit status 0, not die from the signal.
            if (instance.process && instance.process->Running()) {
                const int status = instance.process->Signal(SIGTERM);
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "SIGTERM gave status " << status;
            }
        }
        // Logs are read after the instances have stopped, which includes their last lines, and
        // before the directory is removed.
        if (HasFailure()) {
            for (size_t i = 0; i < instances.size(); ++i) {
                std::cerr << "service " << i << " log:\n" << lbtest::ReadFile(LogFile(i));
            }
        }
        std::error_code ignored;
        // `dir` is still empty when SetUp() skipped, since TearDown() runs in that case too.
        if (!dir.empty()) fs::remove_all(dir, ignored);
    }

    fs::path LogFile(size_t index) const { return dir / ("service" + std::to_string(index) + ".log"); }

    // Starts one more instance on the board (or on `db`); its index.
    size_t Launch(std::vector<std::string> extra = {}, const std::string& db = "") {
        // The index names the settings and log files, so several instances share the board without
        // overwriting each other's files.
        const size_t index = instances.size();
        Instance& instance = instances.emplace_back();
        instance.process = std::make_unique<ServiceProcess>();
        instance.settings = dir / ("settings" + std::to_string(index) + ".toml");
        // Port 0 lets the system choose a free port, so instances can run side by side; the chosen
        // address is taken from baseUrl below. `extra` comes last in the command line.
        std::vector<std::string> args = {
            "--listen", "127.0.0.1:0", "--db", db.empty() ? url : db, "--client-settings", instance.settings.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        // Assertions that return cannot be used in a function with a result. A failed start is
        // just recorded, which is why tests check HasFailure() after launching.
        EXPECT_TRUE(instance.process->Start(args, LogFile(index))) << instance.process->readyLine << "\n"
                                                                   << lbtest::ReadFile(LogFile(index));
        // Missing keys become empty codes instead of an exception from at(). The codes are copied,
        // so they keep their first values if the settings file is rewritten later.
        const auto keys = ReadSettings(instance.settings);
        instance.readCode = keys.count("public_code") ? keys.at("public_code") : "";
        instance.writeCode = keys.count("private_code") ? keys.at("private_code") : "";
        instance.base = instance.process->baseUrl;
        return index;
    }

    pgtest::Postgres* server = nullptr;
    fs::path dir;
    std::string url;
    std::vector<Instance> instances;
};

// The service's own answers on this store (the rest of its HTTP behaviour is tested on SQLite): the
// add's reply is the list, best first and cut at --max-rows, a fetch agrees, wrong codes are refused.
TEST_F(PgServices, AnAddIsAnsweredWithTheListAndWrongCodesAreRefused) {
    const Instance& one = instances[Launch({"--max-rows", "2"})];
    ASSERT_FALSE(HasFailure());
    const Reply added = Get(one.AddUrl("Ann B", 83456));
    EXPECT_EQ(added.status, 200);
    EXPECT_TRUE(added.body.starts_with("Ann+B|83456|83||")) << added.body;
    for (const auto& [name, score] : {std::pair{"Bo", 6000}, {"Cy", 90000}, {"Bo", 100}, {"Bo", 99000}}) {
        EXPECT_EQ(Get(one.AddUrl(name, score)).status, 200) << name << " " << score;
    }
    const Reply fetched = Get(one.FetchUrl());
    const auto rows = lbproto::ToListHighToLow(fetched.body).value_or(std::vector<lbproto::Score>{});
    ASSERT_EQ(rows.size(), 2u) << fetched.body;
    EXPECT_EQ(rows[0].playerName, "Bo");
    EXPECT_EQ(rows[0].score, 99000);
    EXPECT_EQ(rows[1].playerName, "Cy");

    const std::string otherWrite(44, 'A');
    for (const std::string& url : {one.base + one.writeCode + "/pipe", one.base + one.readCode + "/add-pipe/Eve/999",
                                   one.base + otherWrite + "/add-pipe/Eve/999"}) {
        const Reply refused = Get(url);
        EXPECT_EQ(refused.status, 403) << url;
        EXPECT_EQ(refused.body, "") << url;
    }
    EXPECT_EQ(Get(one.FetchUrl() + "?again").body, fetched.body) << "nothing refused was stored";
}

TEST_F(PgServices, EachInstanceSeesTheOthersAddsAtOnce) {
    const Instance& a = instances[Launch()];
    const Instance& b = instances[Launch()];
    ASSERT_FALSE(HasFailure());
    // Equal codes show that they belong to the board and not to the instance, so a client can be
    // sent to either one.
    EXPECT_EQ(a.readCode, b.readCode);
    EXPECT_EQ(a.writeCode, b.writeCode);

    // B has to hold an empty list before A adds anything; otherwise the fetches below would not
    // show that a held list is renewed.
    EXPECT_EQ(Names(Get(b.FetchUrl())), std::set<std::string>{}) << "B caches its empty list first";
    for (int round = 0; round < 5; ++round) {
        const std::string viaA = "A" + std::to_string(round), viaB = "B" + std::to_string(round);
        EXPECT_TRUE(Names(Get(a.AddUrl(viaA, 100 + round))).count(viaA));
        EXPECT_TRUE(Names(Get(b.FetchUrl() + "?r" + std::to_string(round))).count(viaA))
            << "B's fetch, round " << round;
        // The reply to an add carries the list as well, so B must merge its own new row with the
        // one A has just stored.
        const std::set<std::string> afterB = Names(Get(b.AddUrl(viaB, 200 + round)));
        EXPECT_TRUE(afterB.count(viaA) && afterB.count(viaB)) << "B's add reply, round " << round;
        EXPECT_TRUE(Names(Get(a.FetchUrl() + "?r" + std::to_string(round))).count(viaB))
            << "A's fetch, round " << round;
    }
    EXPECT_EQ(Names(Get(a.FetchUrl())), Names(Get(b.FetchUrl())));
    // Five rounds with one add through each instance make ten different names.
    EXPECT_EQ(Names(Get(a.FetchUrl())).size(), 10u);
}

TEST_F(PgServices, RepeatRuleHoldsAcrossInstances) {
    const Instance& a = instances[Launch()];
    const Instance& b = instances[Launch()];
    ASSERT_FALSE(HasFailure());
    EXPECT_TRUE(Names(Get(a.AddUrl("Ann", 1000))).count("Ann"));
    // Has to arrive within a second of the add through A. The refusal comes with status 200, so
    // just the body tells it from success.
    const Reply repeated = Get(b.AddUrl("Ann", 1000));
    EXPECT_EQ(repeated.status, 200);
    EXPECT_NE(repeated.body.find(kRefusal), std::string::npos) << "the same add through the other instance";
    // This add replaces the remembered one, so the next line, the same as the first add, is
    // accepted again: the rule compares with the latest add and not with a history.
    EXPECT_TRUE(Names(Get(b.AddUrl("Ann", 1001))).count("Ann")) << "another add is no repeat";
    EXPECT_TRUE(Names(Get(a.AddUrl("Ann", 1000))).count("Ann")) << "nor is going back to an earlier one";
}

TEST_F(PgServices, AddLimitPerAddressHoldsAcrossInstances) {
    constexpr int kBurst = 5, kTries = 12;
    // At 0.001 tokens a second a new one takes 1000 seconds, so nothing is refilled during the
    // test and exactly the burst can be used.
    const std::vector<std::string> limit = {"--add-rate", "0.001", "--add-burst", std::to_string(kBurst)};
    const Instance& a = instances[Launch(limit)];
    const Instance& b = instances[Launch(limit)];
    ASSERT_FALSE(HasFailure());
    int answeredWithRows = 0;
    for (int i = 0; i < kTries; ++i) {
        const std::string name = std::string("L").append(std::to_string(i));
        // The tries alternate between the instances, six each. With separate buckets of 5, ten
        // adds would pass; a shared bucket lets 5 through. Names and scores differ, which keeps
        // the repeat rule out of the count.
        const Reply reply = Get((i % 2 == 0 ? a : b).AddUrl(name, 100 + i));
        if (reply.status == 200 && Names(reply).count(name)) ++answeredWithRows;
    }
    EXPECT_EQ(answeredWithRows, kBurst);
    EXPECT_EQ(Names(Get(a.FetchUrl())).size(), static_cast<size_t>(kBurst)) << "refused adds are not stored";
}

TEST_F(PgServices, NothingAcknowledgedIsLostWhenAnInstanceIsKilled) {
    Launch();
    Launch();
    ASSERT_FALSE(HasFailure());
    constexpr int kAcksBeforeKill = 60;
    // acknowledged[w] counts the rows of writer w that got status 200. A writer stops at its first
    // failure, so the rows 0 to acknowledged[w] - 1 were confirmed without a gap.
    std::atomic<int> acknowledged[2] = {0, 0};
    std::atomic<bool> stop = false;
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w) {
        writers.emplace_back([&, w] {
            auto client = rg::MakeCurlHttp({});
            for (int i = 0; !stop && i < 100000; ++i) {
                // The threads read `instances` without a lock, so nothing may be launched until
                // they are joined.
                const auto request = client->Get(instances[w].AddUrl(WriterRowName(w, i), i));
                if (!client->WaitIdle(10) || request->Status() != 200) break;
                acknowledged[w] = i + 1;
            }
        });
    }
    // Waits about 20 seconds at most, so a stuck writer ends in the assertion below and not in a
    // hang.
    for (int wait = 0; wait < 20000 && acknowledged[0] < kAcksBeforeKill; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // SIGKILL gives the process no chance to finish or flush anything; confirmed rows must already
    // be in the database.
    instances[0].process->Signal(SIGKILL);
    // Twenty more confirmed adds after this point prove that the surviving instance is not held
    // up, for example by something the dead one had locked.
    const int killedAt = acknowledged[1];
    for (int wait = 0; wait < 20000 && acknowledged[1] < killedAt + 20; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    stop = true;
    for (auto& t : writers) t.join();
    ASSERT_GE(acknowledged[0], kAcksBeforeKill);
    EXPECT_GE(acknowledged[1], killedAt + 20) << "the other instance goes on serving";

    // The larger row limit lets one fetch list every stored row. Rows stored without a confirmed
    // reply may appear too; the check asks only that the confirmed ones are there.
    const Instance& restarted = instances[Launch({"--max-rows", "100000"})];
    const std::set<std::string> names = Names(Get(restarted.FetchUrl()));
    for (int w = 0; w < 2; ++w) {
        for (int i = 0; i < acknowledged[w]; ++i) {
            const std::string name = WriterRowName(w, i);
            EXPECT_TRUE(names.count(name)) << name << " of " << acknowledged[w];
        }
    }
}

// The admin command line on the shared board, with its stdout; the exit status in `status`.
std::string Admin(const std::string& db, const std::string& command, int& status) {
    // The command is put into the shell line as it stands, so callers can pass several arguments
    // and must quote paths themselves. Error output is merged in, which lets tests look for the
    // reason of a refusal.
    const std::string line = std::string("'") + ROLLGUARD_SERVER_BIN + "' admin --db '" + db + "' " + command + " 2>&1";
    std::string out;
    if (FILE* pipe = ::popen(line.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        // This is a wait status, 0 for a clean exit. If popen() fails, `status` keeps the caller's
        // value, so it should start as something other than 0.
        status = ::pclose(pipe);
    }
    return out;
}

TEST_F(PgServices, AdminChangesReachEveryInstanceAtOnce) {
    const Instance& a = instances[Launch()];
    const Instance& b = instances[Launch()];
    ASSERT_FALSE(HasFailure());
    Get(a.AddUrl("Cheat", 2000000000));
    Get(b.AddUrl("Fair", 1000));
    // Both instances are fetched before the removal, so each has served a list with "Cheat" that
    // must be out of date afterwards.
    EXPECT_EQ(Names(Get(a.FetchUrl())), (std::set<std::string>{"Cheat", "Fair"}));
    EXPECT_EQ(Names(Get(b.FetchUrl())), (std::set<std::string>{"Cheat", "Fair"}));

    int status = -1;
    const std::string removed = Admin(url, "remove Cheat", status);
    EXPECT_EQ(status, 0) << removed;
    EXPECT_EQ(Names(Get(a.FetchUrl() + "?after")), std::set<std::string>{"Fair"});
    EXPECT_EQ(Names(Get(b.FetchUrl() + "?after")), std::set<std::string>{"Fair"});

    const std::string listed = Admin(url, "list", status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(listed.find("Fair"), std::string::npos) << listed;
    EXPECT_EQ(listed.find("Cheat"), std::string::npos) << listed;

    const std::string rotated = Admin(url, "rotate-codes --client-settings '" + a.settings.string() + "'", status);
    EXPECT_EQ(status, 0) << rotated;
    const auto fresh = ReadSettings(a.settings);
    // a.readCode is the copy taken at launch and still holds the old code, while the file now has
    // the new one.
    ASSERT_NE(fresh.at("public_code"), a.readCode);
    for (const Instance* instance : {&a, &b}) {
        // Neither instance was restarted: both must drop the old code and accept the new one while
        // running.
        EXPECT_EQ(Get(instance->FetchUrl() + "?old").status, 403) << "the old read code";
        EXPECT_EQ(Names(Get(instance->base + fresh.at("public_code") + "/pipe")), std::set<std::string>{"Fair"});
    }

    // On a PostgreSQL board the backup command is expected to fail and to name pg_dump in its
    // message.
    const std::string backup = Admin(url, "backup '" + (dir / "copy").string() + "'", status);
    EXPECT_NE(status, 0);
    EXPECT_NE(backup.find("pg_dump"), std::string::npos) << backup;
}

TEST_F(PgServices, AnUnreachableDatabaseStopsTheStartWithAReason) {
    // A process of its own rather than Launch(), which would count the failed start as a test
    // failure. connect_timeout limits how long the attempt may take, and the reason must be in the
    // log before the process exits.
    ServiceProcess refused;
    EXPECT_FALSE(
        refused.Start({"--listen", "127.0.0.1:0", "--db", "postgresql://rollguard@127.0.0.1:1/none?connect_timeout=5"},
                      dir / "refused.log"));
    const int status = refused.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0);
    EXPECT_NE(lbtest::ReadFile(dir / "refused.log").find("cannot connect to PostgreSQL"), std::string::npos)
        << lbtest::ReadFile(dir / "refused.log");
}

}  // namespace
