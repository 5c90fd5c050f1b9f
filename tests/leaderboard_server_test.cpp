// Integration tests of rollguard-leaderboard: the real program on a loopback port, with the game's
// HTTP facility and row protocol as its client.

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LeaderboardServiceFixture.h"
#include "MetricsExposition.h"
#include "platform/http/Http.h"
#include "scores/LeaderboardProtocol.h"

namespace {

namespace fs = std::filesystem;
using lbtest::AllOf;
using lbtest::MakeCertificate;
using lbtest::ReadFile;
using lbtest::ReadSettings;
using lbtest::ServiceProcess;

// Arrives with status 200 in the place of a player name, so tests must search for it in the body
// or the first row instead of looking at the status.
constexpr std::string_view kRefusal = "ERROR SAME REQUEST WITHIN A SECOND";

// Each digit as '9', so a text can be compared with a pattern of digits.
std::string Shape(std::string_view s) {
    // For example "07/03/19" becomes "99/99/99", which lets a test check the form of a date that
    // depends on the day it runs.
    std::string shape(s);
    for (char& c : shape) {
        if (c >= '0' && c <= '9') c = '9';
    }
    return shape;
}

// Empty pieces between separators are kept, but getline yields nothing after a final separator:
// "3/7/" gives two parts, and an empty string gives none.
std::vector<std::string> SplitAt(const std::string& s, char separator) {
    std::vector<std::string> parts;
    std::istringstream in(s);
    std::string part;
    while (std::getline(in, part, separator)) parts.push_back(part);
    return parts;
}

// "M/D/YYYY h:mm:ss AM" or "... PM", with month 1..12, day 1..31 and hour 1..12.
bool IsRowDate(const std::string& date) {
    const std::vector<std::string> words = SplitAt(date, ' ');
    // Exactly three words means single spaces between them, since a doubled space would add an
    // empty word.
    if (words.size() != 3 || (words[2] != "AM" && words[2] != "PM")) return false;
    const std::vector<std::string> ymd = SplitAt(words[0], '/');
    const std::vector<std::string> hms = SplitAt(words[1], ':');
    if (ymd.size() != 3 || hms.size() != 3) return false;
    for (const auto& part : ymd) {
        if (!AllOf(part, "0123456789")) return false;
    }
    for (const auto& part : hms) {
        if (!AllOf(part, "0123456789")) return false;
    }
    const int month = std::stoi(ymd[0]), day = std::stoi(ymd[1]), hour = std::stoi(hms[0]);
    // Month, day and hour may have one or two digits, but minutes and seconds need two: "3/7/2019
    // 1:05:09 PM" passes and "3/7/2019 1:5:09 PM" does not.
    return ymd[0].size() <= 2 && ymd[1].size() <= 2 && ymd[2].size() == 4 && hms[0].size() <= 2 && hms[1].size() == 2 &&
           hms[2].size() == 2 && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour >= 1 && hour <= 12 &&
           std::stoi(hms[1]) < 60 && std::stoi(hms[2]) < 60;
}

// Starts out as a failure, so a reply that could not be read counts as failed without further
// steps.
struct Reply {
    long status = 0;
    std::string body;
    bool failed = true;
};

// Sends one request, waits for the client to become idle and copies the result out, which makes
// the asynchronous client act like a blocking call. The wait is checked with EXPECT because a
// fatal assertion cannot be used in a function that returns a value.
Reply Get(rg::Http& http, const std::string& url) {
    const auto request = http.Get(url);
    EXPECT_TRUE(http.WaitIdle(20)) << url;
    return Reply{request->Status(), request->Body(), request->Failed()};
}

// The service on a SQLite board in the test's folder. The stores keep one contract (tested on each
// in leaderboard_store_contract_test); the service on PostgreSQL is in leaderboard_pg_service_test.
class LeaderboardService : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::path(::testing::TempDir()) / "rollguard-lb-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        db = (dir / "board.db").string();
        Launch();
    }

    void TearDown() override {
        http.reset();  // Closes the kept-alive connection so the service stops at once.
        // Null when SetUp stopped before Launch.
        if (service) {
            // Signal hands back the wait status of the ended process. A clean stop on SIGTERM is
            // thus part of what each test with a running service checks.
            const int status = service->Signal(SIGTERM);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "SIGTERM gave status " << status << "\n"
                                                                       << Log();
        }
        // The log lies in the folder removed below, so it must be printed first.
        if (HasFailure()) std::cerr << "service log:\n" << Log();
        // With an error code, remove_all reports trouble through it instead of throwing out of
        // TearDown.
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    // Starts the service on the fixture's current `db`, so a second call finds the rows of the
    // first. Port 0 lets the system choose a free port, and the address in use is read back from
    // the started process. A failed ASSERT here ends Launch alone, not the test that called it.
    void Launch(std::vector<std::string> extra = {}) {
        service = std::make_unique<ServiceProcess>();
        std::vector<std::string> args = {"--listen", "127.0.0.1:0",       "--db",
                                         db,         "--client-settings", (dir / "settings.toml").string()};
        // Extra options come last, after the fixed ones.
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_TRUE(service->Start(args, dir / "service.log")) << service->readyLine << "\n" << Log();
        // The codes are taken from the settings file that the service writes for clients, so it
        // must be read after Start has succeeded.
        const auto settings = ReadSettings(dir / "settings.toml");
        readCode = settings.count("public_code") ? settings.at("public_code") : "";
        writeCode = settings.count("private_code") ? settings.at("private_code") : "";
        base = service->baseUrl;
    }

    // Restarts on the same board with other options. The port may change, so URLs built earlier no
    // longer apply, and FetchUrl and AddUrl must be called again.
    void Relaunch(std::vector<std::string> extra = {}) {
        // Dropping the client closes its kept-alive connection, which would otherwise hold up the
        // stop.
        http.reset();
        const int status = service->Signal(SIGTERM);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        http = rg::MakeCurlHttp({});
        Launch(std::move(extra));
    }

    std::string Log() const { return ReadFile(dir / "service.log"); }

    // For signals that the service should survive: these go through ::kill, while
    // ServiceProcess::Signal returns an exit status.
    pid_t ServicePid() const { return service->Pid(); }

    // True once the log holds `text` (within 10 s).
    bool WaitForLog(const std::string& text) const {
        // 1000 rounds of 10 ms make the 10 seconds. Each round reads the log from its start, so
        // text written before the call counts as well.
        for (int i = 0; i < 1000; ++i) {
            if (Log().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // `base` ends in "/lb/", so the code follows without another slash.
    std::string FetchUrl() const { return base + readCode + "/pipe"; }
    // Prepares the name as the game would, which means a slash or bar never reaches the URL; tests
    // that need them must build the path by hand. The score is text and goes in unchanged, so
    // malformed scores can be sent too.
    std::string AddUrl(const std::string& name, const std::string& score) const {
        return base + writeCode + "/add-pipe/" + lbproto::EscapeName(lbproto::Clean(name)) + "/" + score;
    }
    std::string AddUrl(const std::string& name, int score) const { return AddUrl(name, std::to_string(score)); }

    // Turns an absent list into an empty one, so callers can check sizes directly. The rows are
    // sorted here on the client side, so their order says nothing about the order of lines in the
    // body.
    std::vector<lbproto::Score> Rows(const Reply& reply) {
        EXPECT_EQ(reply.status, 200);
        return lbproto::ToListHighToLow(reply.body).value_or(std::vector<lbproto::Score>{});
    }

    fs::path dir;
    std::string db;
    std::unique_ptr<ServiceProcess> service;
    std::unique_ptr<rg::Http> http = rg::MakeCurlHttp({});
    // Refreshed by each Launch. A test that changes the codes while the service runs must update
    // them itself.
    std::string base, readCode, writeCode;
};

TEST_F(LeaderboardService, SettingsFilePointsAtTheServicePrivately) {
    const fs::path file = dir / "settings.toml";
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    const auto settings = ReadSettings(file);
    EXPECT_EQ(settings.at("base_url"), base);
    EXPECT_EQ(settings.at("secure_base_url"), "https://127.0.0.1:" + std::to_string(service->port) + "/lb/");
    EXPECT_EQ(settings.at("use_secure"), "false");
    EXPECT_EQ(settings.at("ca_file"), "");
    EXPECT_EQ(readCode.size(), 24u);
    EXPECT_TRUE(AllOf(readCode, "0123456789abcdef"));
    EXPECT_EQ(writeCode.size(), 44u);
    EXPECT_TRUE(AllOf(writeCode, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"));
    const std::string log = Log();
    EXPECT_EQ(log.find(readCode), std::string::npos);
    EXPECT_EQ(log.find(writeCode), std::string::npos);
}

TEST_F(LeaderboardService, AddAnswersTheUpdatedListAndFetchAgrees) {
    const Reply empty = Get(*http, FetchUrl());
    EXPECT_EQ(empty.status, 200);
    EXPECT_FALSE(empty.failed);
    EXPECT_FALSE(lbproto::ParseRows(empty.body).has_value()) << empty.body;

    const Reply added = Get(*http, AddUrl("Ann B", 83456));
    const std::string prefix = "Ann+B|83456|83||";
    ASSERT_EQ(added.body.substr(0, prefix.size()), prefix) << added.body;
    ASSERT_EQ(added.body.back(), '\n');
    EXPECT_TRUE(IsRowDate(added.body.substr(prefix.size(), added.body.size() - prefix.size() - 1))) << added.body;
    const auto rows = Rows(added);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].playerName, "Ann+B");
    EXPECT_EQ(rows[0].score, 83456);
    EXPECT_EQ(rows[0].seconds, 83);
    EXPECT_EQ(rows[0].country, "");
    EXPECT_EQ(Shape(rows[0].dateString), "99/99/99") << rows[0].dateString;

    EXPECT_EQ(Get(*http, FetchUrl()).body, added.body);
    // No cache between the game and the board may keep a list (or serve an add from one).
    for (const std::string& target : {"/lb/" + readCode + "/pipe", "/lb/" + writeCode + "/add-pipe/Cy/5"}) {
        const std::string raw =
            lbtest::SendRaw(service->port, "GET " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        const std::string head = raw.substr(0, raw.find("\r\n\r\n"));
        EXPECT_NE(head.find("\r\nCache-Control: no-store"), std::string::npos) << head;
    }
    const std::string log = Log();
    EXPECT_NE(log.find("GET /lb/<code>/pipe 200"), std::string::npos) << log;
    EXPECT_NE(log.find("GET /lb/<code>/add-pipe/<name>/<score> 200"), std::string::npos) << log;
}

TEST_F(LeaderboardService, KeepsEachNamesBestScoreBestFirst) {
    const struct {
        const char* name;
        int score;
    } adds[] = {{"Anna", 5000}, {"Bo", 6000}, {"Anna", 3000}, {"Anna", 7000}, {"Bo", 6000}, {"Cy", 0}, {"Bo", 100}};
    Reply last;
    for (const auto& add : adds) last = Get(*http, AddUrl(add.name, add.score));
    const auto rows = Rows(last);
    ASSERT_EQ(rows.size(), 3u) << last.body;
    EXPECT_EQ(rows[0].playerName, "Anna");
    EXPECT_EQ(rows[0].score, 7000);
    EXPECT_EQ(rows[1].playerName, "Bo");
    EXPECT_EQ(rows[1].score, 6000);
    EXPECT_EQ(rows[2].playerName, "Cy");
    EXPECT_EQ(rows[2].score, 0);
}

TEST_F(LeaderboardService, NamesComeBackAsSent) {
    const struct {
        std::string sent;      // Raw path segment.
        std::string returned;  // playerName in the reply.
    } cases[] = {
        {"Ann+B", "Ann+B"},
        {lbproto::EscapeName("Jöran Ek"), "Jöran+Ek"},
        {lbproto::EscapeName("100% (sure)"), "100%+(sure)"},
        {"a%2Bb", "a+b"},
        {"bad%zzescape%4", "bad%zzescape%4"},
        {"slash%2fin", "slash/in"},
        {lbproto::EscapeName("\xF0\x9F\x8E\xB2 dice"), "\xF0\x9F\x8E\xB2+dice"},
        {std::string(64, 'm'), std::string(64, 'm')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        const Reply reply = Get(*http, base + writeCode + "/add-pipe/" + c.sent + "/4242");
        bool found = false;
        for (const auto& row : Rows(reply)) found = found || row.playerName == c.returned;
        EXPECT_TRUE(found) << reply.body;
    }
}

TEST_F(LeaderboardService, WrongCodesAreRefused) {
    const std::string otherRead(24, '0');
    const std::string otherWrite(44, 'A');
    const std::string urls[] = {
        base + writeCode + "/pipe",
        base + otherRead + "/pipe",
        base + readCode.substr(0, 23) + "/pipe",
        base + readCode + "x/pipe",
        base + readCode + "/add-pipe/Eve/999",
        base + otherWrite + "/add-pipe/Eve/999",
        base + "/add-pipe/Eve/999",
    };
    for (const std::string& url : urls) {
        const Reply reply = Get(*http, url);
        EXPECT_EQ(reply.status, 403) << url;
        EXPECT_EQ(reply.body, "");
    }
    EXPECT_FALSE(lbproto::ParseRows(Get(*http, FetchUrl()).body).has_value());
}

TEST_F(LeaderboardService, RefusesWhatItCannotStore) {
    const struct {
        std::string url;
        long status;
    } cases[] = {
        {AddUrl(std::string(65, 'n'), 1), 400},
        {AddUrl("ä" + std::string(63, 'n'), 1), 400},  // 65 bytes once decoded.
        {base + writeCode + "/add-pipe//5", 400},
        {AddUrl("Neg", "-1"), 400},
        {AddUrl("Plus", "+5"), 400},
        {AddUrl("Big", "2147483648"), 400},
        {AddUrl("Huge", "99999999999999999999"), 400},
        {AddUrl("Alpha", "12a"), 400},
        {AddUrl("Empty", ""), 400},
        {base + writeCode + "/add-pipe/Bar%7cbar/5", 400},
        {base + writeCode + "/add-pipe/Line%0aFeed/5", 400},
        {base + writeCode + "/add-pipe/Bad%ffByte/5", 400},
        {base + writeCode + "/add-pipe/Cut%c3/5", 400},
        {base + writeCode + "/add-pipe/Overlong%c0%af/5", 400},
        {base + writeCode + "/add-pipe/Surrogate%ed%a0%80/5", 400},
        {AddUrl("Long", "5") + "?" + std::string(2100, 'q'), 414},
        {base + readCode + "/pipe/" + std::string(2100, 'q'), 414},
        {base + readCode + "/other", 404},
        {base + writeCode + "/add-pipe/Few", 404},
        {base + writeCode + "/add-pipe/Many/5/6", 404},
        {base.substr(0, base.size() - 3) + "elsewhere", 404},
    };
    for (const auto& c : cases) {
        const Reply reply = Get(*http, c.url);
        EXPECT_EQ(reply.status, c.status) << c.url.substr(0, 200);
    }
    // A HEAD never changes the board.
    const std::string head =
        "HEAD /lb/" + writeCode + "/add-pipe/Head/9 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    EXPECT_EQ(lbtest::SendRaw(service->port, head).substr(0, 12), "HTTP/1.1 405");
    const struct {
        std::string name;
        int score;
    } accepted[] = {{std::string(64, 'n'), 1}, {"Zero", 0}, {"Max", 2147483647}};
    for (const auto& a : accepted) EXPECT_EQ(Get(*http, AddUrl(a.name, a.score)).status, 200) << a.name;

    const auto rows = Rows(Get(*http, FetchUrl()));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].playerName, "Max");
    EXPECT_EQ(rows[0].score, 2147483647);
    EXPECT_EQ(rows[0].seconds, 2147483);
}

TEST_F(LeaderboardService, RepeatedAddIsRefusedInTheFirstRowsNameRepeatedFetchIsServed) {
    Get(*http, AddUrl("Ann", 1000));
    const Reply repeatedAdd = Get(*http, AddUrl("Ann", 1000));
    EXPECT_EQ(repeatedAdd.status, 200);
    const auto refusedAdd = Rows(repeatedAdd);
    ASSERT_FALSE(refusedAdd.empty());
    EXPECT_NE(refusedAdd[0].playerName.find(kRefusal), std::string::npos) << repeatedAdd.body;

    // Save, then a new game's first fetch within the second: the same target twice, both served.
    const Reply first = Get(*http, FetchUrl());
    const Reply repeated = Get(*http, FetchUrl());
    ASSERT_EQ(Rows(first).size(), 1u);
    EXPECT_EQ(Rows(first)[0].playerName, "Ann");
    EXPECT_EQ(repeated.body, first.body);

    // Only a repeat of the client's previous add counts.
    Get(*http, AddUrl("Bo", 500));
    EXPECT_EQ(Rows(Get(*http, AddUrl("Ann", 1000))).size(), 2u);
}

TEST_F(LeaderboardService, RefusalsCarryNoBodyToReadAsRows) {
    const std::string urls[] = {
        base + writeCode + "/pipe",                           // 403
        base + readCode + "/add-pipe/Eve/999",                // 403
        AddUrl("Bad", "12a"),                                 // 400
        base + writeCode + "/add-pipe/Bar%7cbar/5",           // 400
        base + readCode + "/other",                           // 404
        base + readCode + "/pipe/" + std::string(2100, 'q'),  // 414
    };
    for (const std::string& url : urls) {
        const Reply reply = Get(*http, url);
        EXPECT_GE(reply.status, 400) << url.substr(0, 200);
        EXPECT_EQ(reply.body, "") << url.substr(0, 200);
    }
}

TEST_F(LeaderboardService, LogsNoCodeForOffShapeTargets) {
    const std::string hostPort = base.substr(0, base.size() - 4);  // "http://127.0.0.1:PORT"
    std::string spaced;
    for (char c : writeCode) spaced += std::string(1, c) + "%20";
    const std::string targets[] = {
        "/lb//" + writeCode + "/add-pipe/Ann/5",
        "/lb/../lb/" + writeCode + "/add-pipe/Ann/5",
        "/lb/./" + readCode + "/pipe",
        "/x/" + readCode,
        "/lb/pipe?c=" + writeCode,
        "/lb/" + writeCode.substr(0, 15) + "/" + writeCode.substr(15, 15) + "/" + writeCode.substr(30) + "/pipe",
        "/lb/" + spaced + "/add-pipe/Ann/5",
        "/lb/" + readCode + "/pipe?" + writeCode,
    };
    for (const std::string& target : targets) Get(*http, hostPort + target);
    // An absolute-form request line, written by hand on a socket.
    const std::string absolute = "GET " + hostPort + "/lb/" + writeCode +
                                 "/add-pipe/Abs/7 HTTP/1.1\r\nHost: x\r\n"
                                 "Connection: close\r\n\r\n";
    lbtest::SendRaw(service->port, absolute);
    Get(*http, AddUrl("Ann", 5));
    ASSERT_TRUE(WaitForLog("/lb/<code>/add-pipe/<name>/<score> 200"));
    const std::string log = Log();
    for (const std::string& code : {readCode, writeCode}) {
        for (size_t at = 0; at + 8 <= code.size(); ++at) {
            ASSERT_EQ(log.find(code.substr(at, 8)), std::string::npos) << code.substr(at, 8) << " in\n" << log;
        }
    }
    EXPECT_NE(log.find("/lb/<other> 404"), std::string::npos) << log;
}

TEST_F(LeaderboardService, MaxRowsLimitsTheReplyToTheBest) {
    Relaunch({"--max-rows", "3"});
    for (int i = 1; i <= 5; ++i) Get(*http, AddUrl("P" + std::to_string(i), i * 100));
    const auto rows = Rows(Get(*http, FetchUrl()));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].score, 500);
    EXPECT_EQ(rows[2].score, 300);
}

TEST_F(LeaderboardService, AcknowledgedAddsSurviveKill9) {
    const std::string oldRead = readCode, oldWrite = writeCode;
    std::atomic<int> acknowledged = 0;
    std::atomic<bool> stop = false, writerEnded = false;
    std::thread writer([&] {
        auto client = rg::MakeCurlHttp({});
        for (int i = 0; !stop; ++i) {
            const auto request = client->Get(AddUrl("K" + std::to_string(i), 1000 + i));
            if (!client->WaitIdle(5) || request->Status() != 200) break;
            acknowledged = i + 1;
        }
        writerEnded = true;
    });
    while (acknowledged < 60 && !writerEnded) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    service->Signal(SIGKILL);
    stop = true;
    writer.join();
    const int acked = acknowledged;
    ASSERT_GE(acked, 60);

    Launch();
    EXPECT_EQ(readCode, oldRead);
    EXPECT_EQ(writeCode, oldWrite);
    std::set<std::string> names;
    for (const auto& row : Rows(Get(*http, FetchUrl()))) names.insert(row.playerName);
    for (int i = 0; i < acked; ++i) EXPECT_TRUE(names.count("K" + std::to_string(i))) << "K" << i << " of " << acked;
    EXPECT_LE(names.size(), static_cast<size_t>(acked) + 1);
}

// A SQLite file serves one instance; a PostgreSQL board is shared on purpose.
TEST_F(LeaderboardService, SecondServiceOnTheSameDatabaseIsRefused) {
    ServiceProcess second;
    EXPECT_FALSE(second.Start({"--listen", "127.0.0.1:0", "--db", (dir / "board.db").string()}, dir / "second.log"));
    const int status = second.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0);
}

TEST_F(LeaderboardService, ConcurrentClientsLoseNoAdd) {
    constexpr int kClients = 8;
    constexpr int kAddsEach = 500;
    std::atomic<int> refused = 0;
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            auto client = rg::MakeCurlHttp({});
            for (int i = 0; i < kAddsEach; ++i) {
                const auto request =
                    client->Get(AddUrl("c" + std::to_string(c) + "-" + std::to_string(i), c * kAddsEach + i + 1));
                if (!client->WaitIdle(20) || request->Status() != 200 ||
                    request->Body().find(kRefusal) != std::string::npos) {
                    ++refused;
                }
            }
        });
    }
    for (auto& t : clients) t.join();
    EXPECT_EQ(refused, 0);

    Relaunch({"--max-rows", "10000"});
    const auto rows = Rows(Get(*http, FetchUrl()));
    ASSERT_EQ(rows.size(), static_cast<size_t>(kClients * kAddsEach));
    for (size_t i = 0; i < rows.size(); ++i) {
        const int score = kClients * kAddsEach - static_cast<int>(i);
        const int c = (score - 1) / kAddsEach;
        const int n = (score - 1) % kAddsEach;
        ASSERT_EQ(rows[i].score, score);
        ASSERT_EQ(rows[i].playerName, "c" + std::to_string(c) + "-" + std::to_string(n));
    }
}

TEST_F(LeaderboardService, ServesHttpsWithVerificationOn) {
    const fs::path cert = MakeCertificate(dir);
    if (cert.empty()) GTEST_SKIP() << "the openssl tool is not installed";
    Relaunch({"--tls-cert", cert.string(), "--tls-key", (dir / "key.pem").string()});
    ASSERT_EQ(base.substr(0, 8), "https://");
    const auto settings = ReadSettings(dir / "settings.toml");
    EXPECT_EQ(settings.at("use_secure"), "true");
    EXPECT_EQ(settings.at("secure_base_url"), base);
    EXPECT_EQ(fs::path(settings.at("ca_file")), fs::absolute(cert));

    auto trusting = rg::MakeCurlHttp({settings.at("ca_file"), 0});
    const auto rows = Rows(Get(*trusting, AddUrl("Tls", 1234)));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].playerName, "Tls");

    const Reply untrusted = Get(*http, FetchUrl());
    EXPECT_TRUE(untrusted.failed);
    EXPECT_EQ(untrusted.body, "");
}

// One run of `rollguard-leaderboard admin --db <db> ARGS...`: its exit status and standard output.
struct AdminRun {
    // Stays -1 when the command did not end by a normal exit.
    int status = -1;
    std::string out;
};

AdminRun Admin(const fs::path& db, const std::string& args) {
    const fs::path out = fs::path(::testing::TempDir()) / ("rollguard-admin-" + std::to_string(::getpid()) + ".out");
    const std::string command = std::string(ROLLGUARD_SERVER_BIN) + " admin --db '" + db.string() + "' " + args +
                                " >'" + out.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    return AdminRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out)};
}

TEST_F(LeaderboardService, AdminChangesAreSeenByTheRunningServiceAtOnce) {
    Get(*http, AddUrl("Cheat", 999999));
    Get(*http, AddUrl("Fair", 5000));
    const fs::path db = dir / "board.db";

    const AdminRun listed = Admin(db, "list");
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.out.substr(0, 15), "1\tCheat\t999999\t") << listed.out;
    EXPECT_NE(listed.out.find("2\tFair\t5000\t"), std::string::npos) << listed.out;
    const std::string date = listed.out.substr(15, listed.out.find('\n') - 15);
    EXPECT_EQ(Shape(date), "9999-99-99T99:99:99Z") << listed.out;

    EXPECT_EQ(Admin(db, "remove Cheat").status, 0);
    EXPECT_EQ(Admin(db, "remove Cheat").status, 1);
    const auto rows = Rows(Get(*http, FetchUrl()));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].playerName, "Fair");

    const AdminRun codes = Admin(db, "codes");
    EXPECT_EQ(codes.out, "read_code = " + readCode + "\nwrite_code = " + writeCode + "\n");

    const std::string oldFetch = FetchUrl(), oldAdd = AddUrl("Late", 7);
    ASSERT_EQ(Admin(db, "rotate-codes --client-settings '" + (dir / "settings.toml").string() + "'").status, 0);
    const auto settings = ReadSettings(dir / "settings.toml");
    EXPECT_EQ(settings.at("base_url"), base);
    EXPECT_NE(settings.at("public_code"), readCode);
    EXPECT_NE(settings.at("private_code"), writeCode);
    EXPECT_EQ(Get(*http, oldFetch).status, 403);
    EXPECT_EQ(Get(*http, oldAdd).status, 403);
    readCode = settings.at("public_code");
    writeCode = settings.at("private_code");
    EXPECT_EQ(Rows(Get(*http, AddUrl("Late", 7))).size(), 2u);

    const fs::path copy = dir / "backup.db";
    ASSERT_EQ(Admin(db, "backup '" + copy.string() + "'").status, 0);
    EXPECT_EQ(fs::status(copy).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    const AdminRun fromCopy = Admin(copy, "list");
    EXPECT_NE(fromCopy.out.find("\tLate\t7\t"), std::string::npos) << fromCopy.out;
}

// Usage errors exit 2, as the game's do; asking for help or the version is no error.
TEST(LeaderboardCommandLine, UsageErrorsExitTwoAndHelpZero) {
    const fs::path dir = fs::path(::testing::TempDir()) / "rollguard-usage";
    fs::create_directories(dir);
    const std::string db = "--db '" + (dir / "never.db").string() + "'";
    const struct {
        std::string args;
        int status;
    } cases[] = {
        {"--help", 0},
        {"--version", 0},
        {"admin --help", 0},
        {db, 2},                                                  // --listen missing
        {"--listen 127.0.0.1:0 " + db + " --no-such-option", 2},  // unknown option
        {"--listen 127.0.0.1:0 " + db + " --max-rows 0", 2},      // out of range
        {"--listen 127.0.0.1:0 " + db + " --threads many", 2},    // not a number
        {"--listen 127.0.0.1:0 " + db + " --listen 127.0.0.1:1", 2},
        {"--listen 127.0.0.1:0 " + db + " --tls-cert '" + (dir / "none.pem").string() + "'", 2},
        {"admin " + db, 2},  // no command
        {"admin " + db + " list --bogus", 2},
        {"admin " + db + " remove", 2},
    };
    for (const auto& c : cases) {
        const std::string command = std::string(ROLLGUARD_SERVER_BIN) + " " + c.args + " >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status)
            << c.args << ": exit " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    EXPECT_FALSE(fs::exists(dir / "never.db")) << "a usage error made a board";
}

// admin looks after boards the service made: a mistyped path is an error, never a new board.
TEST(LeaderboardCommandLine, AdminNeverCreatesABoard) {
    const fs::path dir = fs::path(::testing::TempDir()) / "rollguard-admin-missing";
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const fs::path& db : {dir / "bord.db", dir / "no-such-folder" / "board.db"}) {
        for (const char* command : {"list", "codes", "verified-list", "remove Ann"}) {
            const AdminRun run = Admin(db, command);
            EXPECT_EQ(run.status, 1) << command << ": " << run.out;
            EXPECT_NE(run.out.find("no board at " + db.string()), std::string::npos) << command << ": " << run.out;
        }
    }
    EXPECT_TRUE(fs::is_empty(dir)) << "admin created a file";
}

TEST_F(LeaderboardService, AnEmptyOrDamagedDatabaseIsRefusedNotReplaced) {
    const struct {
        const char* label;
        std::string bytes;
    } cases[] = {{"empty", ""}, {"damaged", "this is not a board\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path db = dir / (std::string(c.label) + ".db");
        std::ofstream(db, std::ios::binary) << c.bytes;
        ServiceProcess other;
        EXPECT_FALSE(other.Start({"--listen", "127.0.0.1:0", "--db", db.string()}, dir / "other.log"));
        const int status = other.Wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
        EXPECT_NE(ReadFile(dir / "other.log").find(db.string()), std::string::npos) << ReadFile(dir / "other.log");
        EXPECT_EQ(ReadFile(db), c.bytes);
    }
}

// One request on its own connection with extra header lines: the status and the body.
Reply RawGet(int port, const std::string& target, const std::string& headers = "") {
    // HTTP/1.1 requires a Host line, so one is added unless the caller's headers already have it;
    // two would make the request invalid.
    const std::string reply =
        lbtest::SendRaw(port, "GET " + target + " HTTP/1.1\r\n" +
                                  (headers.find("Host:") == std::string::npos ? "Host: 127.0.0.1\r\n" : "") + headers +
                                  "Connection: close\r\n\r\n");
    Reply parsed;
    // "HTTP/1.1 " takes nine characters and the status three, so anything shorter than 12 cannot
    // be read and comes back as failed.
    if (reply.rfind("HTTP/1.1 ", 0) != 0 || reply.size() < 12) return parsed;
    parsed.status = std::stol(reply.substr(9, 3));
    const size_t bodyAt = reply.find("\r\n\r\n");
    parsed.body = bodyAt == std::string::npos ? "" : reply.substr(bodyAt + 4);
    // Means that a reply arrived, whatever its status; a 404 is not a failure in this sense.
    parsed.failed = false;
    return parsed;
}

TEST_F(LeaderboardService, PlayersBehindATrustedProxyAreToldApart) {
    Relaunch({"--trusted-proxy", "127.0.0.0/8", "--trusted-proxy", "::1"});
    const std::string add = "/lb/" + writeCode + "/add-pipe/Same/100";
    const Reply first = RawGet(service->port, add, "X-Forwarded-For: 203.0.113.7\r\n");
    const Reply second = RawGet(service->port, add, "X-Forwarded-For: 198.51.100.2, 127.0.0.5\r\n");
    const Reply again = RawGet(service->port, add, "X-Forwarded-For: 203.0.113.7\r\n");
    EXPECT_EQ(first.body.find(kRefusal), std::string::npos) << first.body;
    EXPECT_EQ(second.body.find(kRefusal), std::string::npos) << second.body;
    EXPECT_NE(again.body.find(kRefusal), std::string::npos) << again.body;
    const std::string log = Log();
    EXPECT_NE(log.find(" 203.0.113.7 GET "), std::string::npos) << log;
    EXPECT_NE(log.find(" 198.51.100.2 GET "), std::string::npos) << log;
}

TEST_F(LeaderboardService, AnUntrustedPeerCannotPickItsAddress) {
    const std::string add = "/lb/" + writeCode + "/add-pipe/Same/100";
    RawGet(service->port, add, "X-Forwarded-For: 203.0.113.7\r\n");
    const Reply spoofed = RawGet(service->port, add, "X-Forwarded-For: 203.0.113.8\r\n");
    EXPECT_NE(spoofed.body.find(kRefusal), std::string::npos) << spoofed.body;
    EXPECT_EQ(Log().find("203.0.113."), std::string::npos);
}

TEST_F(LeaderboardService, AddsPerAddressAreLimited) {
    Relaunch({"--add-rate", "0.01", "--add-burst", "5", "--trusted-proxy", "127.0.0.1"});
    int stored = 0, limited = 0;
    for (int i = 0; i < 20; ++i) {
        const Reply reply = RawGet(service->port, "/lb/" + writeCode + "/add-pipe/N" + std::to_string(i) + "/5",
                                   "X-Forwarded-For: 203.0.113.7\r\n");
        if (reply.status == 200) ++stored;
        if (reply.status == 429) {
            ++limited;
            EXPECT_EQ(reply.body, "");
        }
    }
    EXPECT_EQ(stored, 5);
    EXPECT_EQ(limited, 15);
    const Reply other =
        RawGet(service->port, "/lb/" + writeCode + "/add-pipe/Other/5", "X-Forwarded-For: 203.0.113.99\r\n");
    EXPECT_EQ(other.status, 200);
    EXPECT_EQ(Rows(Get(*http, FetchUrl())).size(), 6u);

    const Reply metrics = Get(*http, base.substr(0, base.size() - 4) + "/metrics");
    EXPECT_EQ(metrics.status, 200);
    EXPECT_NE(metrics.body.find("rollguard_adds_refused_total{reason=\"rate\"} 15\n"), std::string::npos)
        << metrics.body;
    EXPECT_NE(metrics.body.find("rollguard_requests_total{route=\"add\",status=\"429\"} 15\n"), std::string::npos)
        << metrics.body;
    EXPECT_NE(metrics.body.find("rollguard_requests_total{route=\"fetch\",status=\"200\"} 1\n"), std::string::npos)
        << metrics.body;
    EXPECT_NE(metrics.body.find("rollguard_rows 6\n"), std::string::npos) << metrics.body;
    EXPECT_NE(metrics.body.find("rollguard_request_seconds_count{route=\"add\"} 21\n"), std::string::npos)
        << metrics.body;
}

TEST_F(LeaderboardService, MetricsAreWellFormedAndEverySeriesIsThereFromTheStart) {
    const Reply metrics = Get(*http, base.substr(0, base.size() - 4) + "/metrics");
    ASSERT_EQ(metrics.status, 200);
    EXPECT_EQ(metricstest::ExpositionProblems(metrics.body), "") << metrics.body;
    for (const char* reason : {"code", "name", "score", "repeat", "rate", "storage"}) {
        EXPECT_NE(metrics.body.find("rollguard_adds_refused_total{reason=\"" + std::string(reason) + "\"} 0\n"),
                  std::string::npos)
            << reason;
    }
    for (const char* series :
         {"rollguard_build_info{version=\"", "process_cpu_seconds_total ", "process_resident_memory_bytes ",
          "process_open_fds ", "process_max_fds ", "process_start_time_seconds ",
          "rollguard_connections_closed_total{reason=\"capacity\"} 0"}) {
        EXPECT_NE(metrics.body.find(series), std::string::npos) << series;
    }
    // The parser itself tells a malformed exposition.
    EXPECT_NE(metricstest::ExpositionProblems("# HELP a x\n# TYPE a counter\nb 1\n"), "");
    EXPECT_NE(metricstest::ExpositionProblems("# HELP a x\n# TYPE a counter\na{x=1} 1\n"), "");
    EXPECT_NE(metricstest::ExpositionProblems("# HELP a x\n# TYPE a counter\na one\n"), "");
}

TEST_F(LeaderboardService, HealthNeedsNoCodeAndGivesNone) {
    const Reply health = Get(*http, base.substr(0, base.size() - 4) + "/healthz");
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(health.body, "ok\n");
    const Reply metrics = Get(*http, base.substr(0, base.size() - 4) + "/metrics");
    EXPECT_EQ(metrics.body.find(readCode), std::string::npos);
    EXPECT_EQ(metrics.body.find(writeCode), std::string::npos);
}

// Whether a TLS client limited to `version` ("TLS1.1", "TLS1.2", "TLS1.3") completes a handshake
// with the service; nothing when GnuTLS's command-line client is not installed.
std::optional<bool> HandshakeWith(int port, const std::string& version) {
    if (std::system("command -v gnutls-cli >/dev/null 2>&1") != 0) return std::nullopt;
    const std::string command = "gnutls-cli --insecure --priority 'NORMAL:-VERS-ALL:+VERS-" + version + "' --port " +
                                std::to_string(port) + " 127.0.0.1 </dev/null >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

TEST_F(LeaderboardService, TlsBelowVersion12IsRefused) {
    const fs::path cert = MakeCertificate(dir);
    if (cert.empty()) GTEST_SKIP() << "the openssl tool is not installed";
    Relaunch({"--tls-cert", cert.string(), "--tls-key", (dir / "key.pem").string()});
    if (!HandshakeWith(service->port, "TLS1.2")) GTEST_SKIP() << "gnutls-cli (Debian package gnutls-bin) is missing";
    EXPECT_FALSE(*HandshakeWith(service->port, "TLS1.1"));
    EXPECT_FALSE(*HandshakeWith(service->port, "TLS1.0"));
    EXPECT_TRUE(*HandshakeWith(service->port, "TLS1.2"));
    EXPECT_TRUE(*HandshakeWith(service->port, "TLS1.3"));
}

TEST_F(LeaderboardService, APublicUrlIsWhatTheSettingsNameAndTheFileIsKeptWhileItHolds) {
    fs::create_directories(dir / "site");
    const std::vector<std::string> options = {"--public-url", "https://games.example/board/",
                                              "--web-root",   (dir / "site").string(),
                                              "--verifier",   ROLLGUARD_BIN};
    Relaunch(options);
    const fs::path file = dir / "settings.toml";
    const auto settings = ReadSettings(file);
    EXPECT_EQ(settings.at("base_url"), "https://games.example/board/lb/");
    EXPECT_EQ(settings.at("secure_base_url"), "https://games.example/board/lb/");
    EXPECT_EQ(settings.at("use_secure"), "true");
    EXPECT_EQ(settings.at("verified_url"), "https://games.example/board/verified/v1/");
    EXPECT_EQ(settings.at("public_code"), readCode);
    // The page gets the same addresses, whatever Host it was asked by.
    const Reply page = RawGet(service->port, "/rollguard-settings.toml", "Host: 127.0.0.1:1\r\n");
    EXPECT_NE(page.body.find("base_url = \"https://games.example/board/lb/\""), std::string::npos) << page.body;
    EXPECT_NE(page.body.find("verified_url = \"https://games.example/board/verified/v1/\""), std::string::npos)
        << page.body;

    // Started again with the same address, the file is left as it is.
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    Relaunch(options);
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "rewritten with the same content";
    EXPECT_NE(Log().find("unchanged"), std::string::npos) << Log();
    Relaunch({"--public-url", "http://games.example:8080"});
    const auto plain = ReadSettings(file);
    EXPECT_EQ(plain.at("base_url"), "http://games.example:8080/lb/");
    EXPECT_EQ(plain.at("secure_base_url"), "https://games.example:8080/lb/");
    EXPECT_EQ(plain.at("use_secure"), "false");
    EXPECT_EQ(plain.count("verified_url"), 0u);

    for (const char* bad : {"games.example", "ftp://games.example", "https://", "https://user@games.example",
                            "https://games.example/?q", "https://games.example/a b", "https://:80"}) {
        SCOPED_TRACE(bad);
        ServiceProcess refused;
        EXPECT_FALSE(refused.Start({"--listen", "127.0.0.1:0", "--db", db, "--public-url", bad}, dir / "refused.log"));
        const int status = refused.Wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0);
        EXPECT_NE(ReadFile(dir / "refused.log").find("--public-url wants"), std::string::npos);
    }
}

// The service manager's side of the readiness protocol: a datagram socket whose path the service
// is given in NOTIFY_SOCKET, and the states it sent.
class NotifySocket {
public:
    explicit NotifySocket(const fs::path& path) {
        fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            ::setenv("NOTIFY_SOCKET", path.c_str(), 1);
    }
    ~NotifySocket() {
        ::unsetenv("NOTIFY_SOCKET");
        ::close(fd);
    }
    // The next state sent, "" when none comes within 10 s.
    std::string Next() {
        pollfd wait{fd, POLLIN, 0};
        if (::poll(&wait, 1, 10000) != 1) return "";
        char buffer[512];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "";
    }

private:
    int fd = -1;
};

TEST_F(LeaderboardService, TheServiceManagerHearsOfEachReload) {
    NotifySocket manager(dir / "notify");
    Relaunch();
    EXPECT_EQ(manager.Next(), "READY=1");
    for (int reload = 0; reload < 2; ++reload) {
        ::kill(ServicePid(), SIGHUP);
        EXPECT_EQ(manager.Next().rfind("RELOADING=1\nMONOTONIC_USEC=", 0), 0u);
        EXPECT_EQ(manager.Next(), "READY=1");
    }
    EXPECT_EQ(Get(*http, FetchUrl()).status, 200);
}

TEST_F(LeaderboardService, EachLineHasItsTimeAndLevelAndUnderTheJournalItsPriority) {
    // Started by hand: lines of time, level and text.
    Get(*http, FetchUrl());
    ASSERT_TRUE(WaitForLog("/lb/<code>/pipe 200"));
    std::istringstream lines(Log());
    int seen = 0;
    for (std::string line; std::getline(lines, line); ++seen) {
        EXPECT_EQ(Shape(line.substr(0, 21)), "9999-99-99T99:99:99Z ") << line;
        const std::string level = line.substr(21, line.find(' ', 21) - 21);
        EXPECT_TRUE(level == "info" || level == "warning" || level == "error") << line;
    }
    EXPECT_GE(seen, 3);
    // Started by systemd with its standard error on the journal: each line leads with its priority.
    struct stat log {};
    ASSERT_EQ(::stat((dir / "service.log").c_str(), &log), 0);
    ::setenv("JOURNAL_STREAM", (std::to_string(log.st_dev) + ":" + std::to_string(log.st_ino)).c_str(), 1);
    Relaunch();
    ::unsetenv("JOURNAL_STREAM");
    Get(*http, base + "wrong/pipe");
    ASSERT_TRUE(WaitForLog("/lb/<code>/pipe 403"));
    const std::string stopped = "info stopped\n";  // The last line of the service started by hand.
    const std::string journal = Log().substr(Log().find(stopped) + stopped.size());
    EXPECT_NE(journal.find("<6>"), std::string::npos) << journal;
    std::istringstream journalLines(journal);
    for (std::string line; std::getline(journalLines, line);) {
        EXPECT_TRUE(line.rfind("<6>", 0) == 0 || line.rfind("<4>", 0) == 0 || line.rfind("<3>", 0) == 0) << line;
    }
}

TEST_F(LeaderboardService, SighupReloadsTheCertificateAndKeepsServing) {
    ::kill(ServicePid(), SIGHUP);
    ASSERT_TRUE(WaitForLog("SIGHUP")) << Log();
    EXPECT_EQ(Get(*http, FetchUrl()).status, 200);  // Without TLS it only says so.

    const fs::path first = MakeCertificate(dir, "first-"), second = MakeCertificate(dir, "second-");
    if (first.empty() || second.empty()) GTEST_SKIP() << "the openssl tool is not installed";
    const fs::path cert = dir / "live-cert.pem", key = dir / "live-key.pem";
    fs::copy_file(first, cert);
    fs::copy_file(dir / "first-key.pem", key);
    Relaunch({"--tls-cert", cert.string(), "--tls-key", key.string()});
    auto trustsFirst = rg::MakeCurlHttp({first.string(), 0});
    auto trustsSecond = rg::MakeCurlHttp({second.string(), 0});
    EXPECT_EQ(Get(*trustsFirst, FetchUrl()).status, 200);
    EXPECT_TRUE(Get(*trustsSecond, FetchUrl()).failed);

    // A key that does not match is refused and the pair in use stays.
    fs::copy_file(second, cert, fs::copy_options::overwrite_existing);
    ::kill(ServicePid(), SIGHUP);
    ASSERT_TRUE(WaitForLog("keeping the old certificate")) << Log();
    trustsFirst = rg::MakeCurlHttp({first.string(), 0});
    EXPECT_EQ(Get(*trustsFirst, FetchUrl()).status, 200);

    fs::copy_file(dir / "second-key.pem", key, fs::copy_options::overwrite_existing);
    ::kill(ServicePid(), SIGHUP);
    ASSERT_TRUE(WaitForLog("reloaded")) << Log();
    trustsFirst = rg::MakeCurlHttp({first.string(), 0});
    trustsSecond = rg::MakeCurlHttp({second.string(), 0});
    EXPECT_EQ(Get(*trustsSecond, FetchUrl()).status, 200);
    EXPECT_TRUE(Get(*trustsFirst, FetchUrl()).failed);
}

// The header block of a raw reply, lower-cased names kept as sent.
std::string Headers(const std::string& reply) { return reply.substr(0, reply.find("\r\n\r\n") + 2); }

TEST_F(LeaderboardService, WebRootServesItsFilesAndNothingElse) {
    const fs::path root = dir / "site";
    fs::create_directories(root / "assets");
    std::ofstream(root / "index.html") << "<!DOCTYPE html><title>game</title>";
    std::ofstream(root / "assets" / "game.3f2a9c01.wasm", std::ios::binary) << "wasm-bytes";
    std::ofstream(root / "assets" / "game.3f2a9c01.wasm.gz", std::ios::binary) << "gzip-bytes";
    std::ofstream(root / "assets" / "style.css") << "body{}";
    std::ofstream(root / "assets" / "app-0123abcd.js") << "let a;";
    std::ofstream(root / "assets" / "app-0123abcd.js.gz", std::ios::binary) << "js-gzip";
    std::ofstream(root / "assets" / "app-0123abcd.js.br", std::ios::binary) << "js-brotli";
    std::ofstream(root / ".secret") << "hidden";
    fs::create_symlink(dir / "board.db", root / "db-link");
    // A compressed twin that leads out of the root is no twin: the plain file is served.
    std::ofstream(root / "assets" / "plain.txt") << "plain";
    std::ofstream(dir / "outside.txt.gz", std::ios::binary) << "outside";
    fs::create_symlink(dir / "outside.txt.gz", root / "assets" / "plain.txt.gz");
    Relaunch({"--web-root", root.string()});

    const struct {
        std::string target;
        std::string acceptEncoding;
        long status;
        std::string type;
        std::string cache;
        std::string body;
        std::string encoding;
    } cases[] = {
        {"/", "", 200, "text/html; charset=utf-8", "no-cache", "<!DOCTYPE html><title>game</title>", ""},
        {"/index.html", "identity", 200, "text/html; charset=utf-8", "no-cache", "<!DOCTYPE html><title>game</title>",
         ""},
        {"/assets/game.3f2a9c01.wasm", "", 200, "application/wasm", "max-age=31536000", "wasm-bytes", ""},
        {"/assets/game.3f2a9c01.wasm", "br, gzip", 200, "application/wasm", "max-age=31536000", "gzip-bytes", "gzip"},
        {"/assets/style.css", "", 200, "text/css; charset=utf-8", "no-cache", "body{}", ""},
        {"/assets/app-0123abcd.js", "gzip", 200, "text/javascript; charset=utf-8", "immutable", "js-gzip", "gzip"},
        {"/assets/app-0123abcd.js", "gzip, br", 200, "text/javascript; charset=utf-8", "immutable", "js-brotli", "br"},
        {"/assets/plain.txt", "gzip", 200, "text/plain; charset=utf-8", "no-cache", "plain", ""},
        {"/../board.db", "", 404, "", "", "", ""},
        {"/%2e%2e/board.db", "", 404, "", "", "", ""},
        {"/assets/..%2f..%2fboard.db", "", 404, "", "", "", ""},
        {"/assets/%2e%2e/%2e%2e/board.db", "", 404, "", "", "", ""},
        {"/.secret", "", 404, "", "", "", ""},
        {"/db-link", "", 404, "", "", "", ""},
        {"/missing.js", "", 404, "", "", "", ""},
        {"//etc/passwd", "", 404, "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const std::string reply = lbtest::SendRaw(
            service->port, "GET " + c.target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept-Encoding: " + c.acceptEncoding +
                               "\r\nConnection: close\r\n\r\n");
        ASSERT_GE(reply.size(), 12u);
        EXPECT_EQ(std::stol(reply.substr(9, 3)), c.status) << reply.substr(0, 300);
        const std::string headers = Headers(reply);
        const std::string body = reply.substr(headers.size() + 2);
        if (c.status != 200) {
            EXPECT_EQ(body, "");
            continue;
        }
        EXPECT_NE(headers.find("Content-Type: " + c.type + "\r\n"), std::string::npos) << headers;
        EXPECT_NE(headers.find("Cache-Control: "), std::string::npos) << headers;
        EXPECT_NE(headers.find(c.cache), std::string::npos) << headers;
        EXPECT_EQ(headers.find("Content-Encoding: ") != std::string::npos, !c.encoding.empty()) << headers;
        if (!c.encoding.empty()) {
            EXPECT_NE(headers.find("Content-Encoding: " + c.encoding + "\r\n"), std::string::npos) << headers;
        }
        EXPECT_NE(headers.find("ETag: \""), std::string::npos) << headers;
        EXPECT_NE(headers.find("Last-Modified: "), std::string::npos) << headers;
        EXPECT_EQ(body, c.body);
    }

    // A page loaded again asks whether it changed: 304, the validators again, no body.
    const std::string first = Headers(lbtest::SendRaw(
        service->port, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept-Encoding: gzip\r\nConnection: close\r\n\r\n"));
    const size_t at = first.find("ETag: ");
    ASSERT_NE(at, std::string::npos) << first;
    const std::string etag = first.substr(at + 6, first.find("\r\n", at) - at - 6);
    for (const std::string& condition :
         {"If-None-Match: " + etag, std::string("If-Modified-Since: Fri, 01 Jan 2100 00:00:00 GMT")}) {
        SCOPED_TRACE(condition);
        const std::string reply =
            lbtest::SendRaw(service->port, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept-Encoding: gzip\r\n" +
                                               condition + "\r\nConnection: close\r\n\r\n");
        ASSERT_GE(reply.size(), 12u);
        EXPECT_EQ(reply.substr(9, 3), "304") << reply;
        EXPECT_NE(reply.find("ETag: " + etag + "\r\n"), std::string::npos) << reply;
        EXPECT_NE(reply.find("Cache-Control: no-cache\r\n"), std::string::npos) << reply;
        EXPECT_EQ(reply.substr(Headers(reply).size() + 2), "");
    }
    EXPECT_EQ(Rows(Get(*http, AddUrl("Web", 5))).size(), 1u);  // The API still answers next to the files.
}

TEST_F(LeaderboardService, ThePageGetsTheGamesSettingsForItsOrigin) {
    fs::create_directories(dir / "site");
    Relaunch({"--web-root", (dir / "site").string()});
    const Reply reply = RawGet(service->port, "/rollguard-settings.toml", "");
    ASSERT_EQ(reply.status, 200);
    std::ofstream(dir / "page.toml") << reply.body;
    const auto page = ReadSettings(dir / "page.toml");
    EXPECT_EQ(reply.body.find("[leaderboard]"), 0u) << reply.body;
    EXPECT_EQ(page.at("base_url"), "http://127.0.0.1/lb/");
    EXPECT_EQ(page.at("secure_base_url"), "https://127.0.0.1/lb/");
    EXPECT_EQ(page.at("use_secure"), "false");
    EXPECT_EQ(page.at("public_code"), readCode);
    EXPECT_EQ(page.at("private_code"), writeCode);
    EXPECT_EQ(page.count("ca_file"), 0u);

    const Reply viaProxy =
        RawGet(service->port, "/rollguard-settings.toml", "Host: game.example:8443\r\nX-Forwarded-Proto: https\r\n");
    EXPECT_NE(viaProxy.body.find("base_url = \"https://game.example:8443/lb/\""), std::string::npos) << viaProxy.body;
    EXPECT_EQ(RawGet(service->port, "/rollguard-settings.toml", "Host: a\"b\r\n").status, 400);

    // Loaded again, the page revalidates its settings: unchanged, a 304 without them.
    const std::string headers = Headers(lbtest::SendRaw(
        service->port, "GET /rollguard-settings.toml HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
    const size_t at = headers.find("ETag: ");
    ASSERT_NE(at, std::string::npos) << headers;
    const std::string etag = headers.substr(at + 6, headers.find("\r\n", at) - at - 6);
    EXPECT_EQ(RawGet(service->port, "/rollguard-settings.toml", "If-None-Match: " + etag + "\r\n").status, 304);
    EXPECT_EQ(RawGet(service->port, "/rollguard-settings.toml", "If-None-Match: \"other\"\r\n").status, 200);
}

TEST_F(LeaderboardService, OnlyAllowedOriginsGetCorsHeaders) {
    Relaunch({"--allow-origin", "https://game.example", "--allow-origin", "http://localhost:8000"});
    const std::string target = "/lb/" + readCode + "/pipe";
    const struct {
        const char* origin;
        bool allowed;
    } cases[] = {{"https://game.example", true},
                 {"http://localhost:8000", true},
                 {"https://evil.example", false},
                 {"https://game.example.evil", false},
                 {"null", false}};
    for (const auto& c : cases) {
        const std::string headers = Headers(lbtest::SendRaw(
            service->port, "GET " + target + "?" + c.origin + " HTTP/1.1\r\nHost: x\r\nOrigin: " + c.origin +
                               "\r\nConnection: close\r\n\r\n"));
        EXPECT_EQ(headers.find("Access-Control-Allow-Origin: " + std::string(c.origin) + "\r\n") != std::string::npos,
                  c.allowed)
            << c.origin << "\n"
            << headers;
        if (!c.allowed) {
            EXPECT_EQ(headers.find("Access-Control-Allow-Origin"), std::string::npos) << headers;
        }
    }
}

TEST_F(LeaderboardService, TopPageEscapesNamesAndFindsARank) {
    Get(*http, AddUrl("<b>Bold</b>", 9000));
    Get(*http, AddUrl("Ann", 8000));
    Get(*http, AddUrl("Joanna", 7000));
    const Reply page = Get(*http, base.substr(0, base.size() - 4) + "/top?name=ann");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.body.find("<b>Bold"), std::string::npos) << page.body;
    EXPECT_NE(page.body.find("&lt;b&gt;Bold&lt;b&gt;"), std::string::npos) << page.body;  // "/" never stored.
    EXPECT_NE(page.body.find("Ann is #2; Joanna is #3"), std::string::npos) << page.body;
    EXPECT_NE(page.body.find("name=\"viewport\""), std::string::npos);
    EXPECT_EQ(page.body.find(readCode), std::string::npos);
    const Reply missing = Get(*http, base.substr(0, base.size() - 4) + "/top?name=%3Cscript%3E");
    EXPECT_NE(missing.body.find("No score for &quot;&lt;script&gt;&quot;"), std::string::npos) << missing.body;
}

// The DOM of `url` after headless Chromium has loaded it ("" when Chromium is not installed).
std::string BrowserDom(const std::string& url, const fs::path& profile) {
    // An empty result tells the caller to skip; the shell's own lookup decides whether the browser
    // is there.
    if (std::system("command -v chromium >/dev/null 2>&1") != 0) return "";
    // Chromium does not start as root with its sandbox on, so it is turned off for that user
    // alone.
    const std::string sandbox = ::geteuid() == 0 ? " --no-sandbox" : "";
    // The URL is quoted to keep the shell from reading its special characters, the time limit
    // stops a browser that hangs, and error output is dropped so the result holds the DOM alone.
    const std::string command =
        "timeout 120 chromium --headless --disable-gpu --no-first-run "
        "--disable-background-networking --disable-component-update --disable-sync "
        "--user-data-dir='" +
        profile.string() + "'" + sandbox + " --dump-dom '" + url + "' 2>/dev/null";
    std::string dom;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) dom.append(buffer, got);
        ::pclose(pipe);
    }
    return dom;
}

TEST_F(LeaderboardService, TopPageShowsInABrowserWithNamesAsText) {
    Get(*http, AddUrl("<img src=x onerror=alert(1)>", 9000));
    Get(*http, AddUrl("Ann", 8000));
    const std::string dom = BrowserDom(base.substr(0, base.size() - 4) + "/top?name=Ann", dir / "chromium");
    if (dom.empty()) GTEST_SKIP() << "chromium is not installed";
    EXPECT_NE(dom.find("<td class=\"name\">&lt;img+src=x+onerror=alert(1)&gt;</td>"), std::string::npos) << dom;
    EXPECT_EQ(dom.find("<img"), std::string::npos) << dom;
    EXPECT_NE(dom.find("<tr class=\"found\"><td class=\"rank\">2</td><td class=\"name\">Ann</td>"), std::string::npos)
        << dom;
    EXPECT_NE(dom.find("Ann is #2"), std::string::npos) << dom;
}

}  // namespace
