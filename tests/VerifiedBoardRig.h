#pragma once
// The verified board on a loopback port in this process: a board store (a SQLite file or a
// PostgreSQL database), the
// service with its transport, and a VerifiedBoard whose wall clock and seeds the test sets. Games
// are recorded with a headless game (native or node) and played back by the real game binary.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <utility>

#include "Board.h"
#include "CommandOutput.h"
#include "HttpServer.h"
#include "LeaderboardServiceFixture.h"
#include "PostgresFixture.h"
#include "Service.h"
#include "SqliteStore.h"
#include "StaticFiles.h"
#include "VerifiedBoard.h"
#include "VerifiedStore.h"
#include "replay/ReplayFile.h"

namespace vtest {

namespace fs = std::filesystem;

// One HTTP exchange as the client saw it.
struct Answer {
    int status = 0;
    std::map<std::string, std::string> headers;  // Names in lower case.
    std::string body;

    std::string Header(const std::string& lowerName) const {
        const auto found = headers.find(lowerName);
        return found == headers.end() ? "" : found->second;
    }
    nlohmann::json Json() const { return nlohmann::json::parse(body, nullptr, false); }
    std::string Error() const {
        const nlohmann::json j = Json();
        return j.is_object() && j.contains("error") && j["error"].is_string() ? j["error"].get<std::string>() : "";
    }
};

inline Answer Parse(const std::string& raw) {
    Answer answer;
    const size_t headEnd = raw.find("\r\n\r\n");
    if (raw.rfind("HTTP/1.1 ", 0) != 0 || headEnd == std::string::npos) return answer;
    answer.status = std::stoi(raw.substr(9, 3));
    size_t line = raw.find("\r\n") + 2;
    while (line < headEnd) {
        const size_t end = raw.find("\r\n", line);
        const std::string header = raw.substr(line, end - line);
        const size_t colon = header.find(':');
        std::string name = header.substr(0, colon);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        answer.headers[name] = lbtest::Trim(header.substr(colon + 1));
        line = end + 2;
    }
    answer.body = raw.substr(headEnd + 4);
    return answer;
}

// One request on a connection of its own; `announced` (when set) is the Content-Length sent
// instead of the body's.
// The raw reply to `request` on a connection from the loopback address `source` (127.x.y.z).
inline std::string SendFrom(const std::string& source, int port, const std::string& request) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return "";
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(port));
    std::string reply;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        char buffer[4096];
        for (;;) {
            pollfd wait{fd, POLLIN, 0};
            if (::poll(&wait, 1, 10000) <= 0) break;
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got <= 0) break;
            reply.append(buffer, static_cast<size_t>(got));
        }
    }
    ::close(fd);
    return reply;
}

inline std::string RequestText(const std::string& method, const std::string& target, const std::string& body,
                               long long announced) {
    return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
           "Content-Type: application/octet-stream\r\nContent-Length: " +
           std::to_string(announced >= 0 ? announced : static_cast<long long>(body.size())) + "\r\n\r\n" +
           (announced >= 0 ? "" : body);
}

inline Answer Call(int port, const std::string& method, const std::string& target, const std::string& body = "",
                   long long announced = -1) {
    const std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                                "Content-Type: application/octet-stream\r\nContent-Length: " +
                                std::to_string(announced >= 0 ? announced : static_cast<long long>(body.size())) +
                                "\r\n\r\n" + (announced >= 0 ? "" : body);
    return Parse(lbtest::SendRaw(port, request));
}

// A game recorded headless: its replay file and the time its last dump showed.
struct Recorded {
    std::string bytes;
    rg::replay::Replay replay;
    int timeMs = 0;
    std::string state;
};

// Plays `script` from a game's start with `driver` (a command line) and keeps its replay.
// `settings` is added to the settings file (an [ads] section offers the rewarded video).
inline Recorded Record(const std::string& driver, const std::string& script, std::uint64_t seed, const fs::path& dir,
                       const std::string& settings = "") {
    fs::create_directories(dir);
    std::ofstream(dir / "settings.toml") << "[leaderboard]\nbase_url = \"http://127.0.0.1:9/lb/\"\n" << settings;
    std::ofstream(dir / "prefs.json") << R"({"NoEsLaPrimeraPartida":1})";
    std::ofstream(dir / "script") << script << "dump\n";
    const fs::path file = dir / "game.rgr";
    fs::remove(file);
    const std::string command = driver + " --headless --lang en --mode joc --seed " + std::to_string(seed) +
                                " --settings " + (dir / "settings.toml").string() + " --prefs " +
                                (dir / "prefs.json").string() + " --script " + (dir / "script").string() +
                                " --replay-out " + file.string() + " 2>/dev/null";
    Recorded recorded;
    const nlohmann::json dump = nlohmann::json::parse(LastLine(RunCommand(command).out), nullptr, false);
    if (dump.is_object()) {
        recorded.timeMs = dump.value("tempsJocMs", 0);
        recorded.state = dump.value("estat", "");
    }
    recorded.bytes = lbtest::ReadFile(file);
    std::string error;
    if (auto replay = rg::replay::ReadFile(file, error)) recorded.replay = std::move(*replay);
    return recorded;
}

inline std::string Encoded(const rg::replay::Replay& replay) {
    const std::vector<uint8_t> bytes = rg::replay::Encode(replay);
    return std::string(bytes.begin(), bytes.end());
}

// A script ends by itself in game over, with no test aid.
inline const char* kGameOverScript = "tap-cell 2 3\nframes 40\ntap-cell 7 7\nseconds 25\ntap-cell 5 1\nseconds 40\n";

class Rig {
public:
    // `db` as --db takes it; `dir` holds the web root. `options.now` and `options.drawSeed` are
    // replaced by the rig's own.
    Rig(const std::string& db, const fs::path& dir, lbserver::VerifiedOptions options)
        : store(lbserver::OpenBoardStore(db)),
          board(*store, 100),
          limits(lbserver::MakeMemoryLimits({})),
          service(*store, board, *limits, {}, lbserver::Service::SteadyNow, Web(dir)),
          verifiedStore(store->OpenVerifiedStore()) {
        options.now = [this] { return now.load(); };
        options.drawSeed = [this] { return seed.load(); };
        verified = std::make_unique<lbserver::VerifiedBoard>(*verifiedStore, std::move(options));
        service.OfferVerifiedBoard(verified.get());
        lbserver::HttpServerOptions transport;
        transport.host = "127.0.0.1";
        transport.threads = 2;
        server = std::make_unique<lbserver::HttpServer>(service, std::move(transport));
    }
    ~Rig() { Stop(); }

    void Stop() {
        if (server) server->Stop();
        if (verified) verified->Stop();
        board.Stop();
    }

    int Port() const { return server->Port(); }
    Answer Call(const std::string& method, const std::string& path, const std::string& body = "",
                long long announced = -1) const {
        return vtest::Call(Port(), method, "/verified/v1/" + path, body, announced);
    }
    // The same from another loopback address: another client of the service.
    Answer CallFrom(const std::string& source, const std::string& method, const std::string& path,
                    const std::string& body = "") const {
        return Parse(SendFrom(source, Port(), RequestText(method, "/verified/v1/" + path, body, -1)));
    }

    // A new ticket's id ("" when refused).
    std::string Issue() const {
        const Answer issued = Call("POST", "tickets");
        const nlohmann::json j = issued.Json();
        return issued.status == 201 && j.contains("ticket") ? j["ticket"].get<std::string>() : "";
    }

    static std::string ReplayPath(const std::string& ticket, const std::string& name, std::int64_t timeMs) {
        return "tickets/" + ticket + "/replay?name=" + lbproto::EscapeName(name) + "&time=" + std::to_string(timeMs);
    }

    // The ticket's status once decided (or whatever it is when `seconds` have passed).
    nlohmann::json Decided(const std::string& ticket, double seconds = 60) const {
        nlohmann::json status;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        do {
            status = Call("GET", "tickets/" + ticket).Json();
            if (status.is_object() && (status["status"] == "accepted" || status["status"] == "refused")) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < deadline);
        return status;
    }

    std::atomic<lbserver::UnixMs> now{1'800'000'000'000};
    std::atomic<std::uint64_t> seed{1};

    std::unique_ptr<lbserver::BoardStore> store;
    lbserver::Board board;
    std::unique_ptr<lbserver::RequestLimits> limits;
    lbserver::Service service;
    std::unique_ptr<lbserver::VerifiedStore> verifiedStore;
    std::unique_ptr<lbserver::VerifiedBoard> verified;
    std::unique_ptr<lbserver::HttpServer> server;

private:
    static lbserver::WebOptions Web(const fs::path& dir) {
        fs::create_directories(dir / "web");
        lbserver::WebOptions web;
        web.files = std::make_shared<const lbserver::StaticFiles>(dir / "web");
        return web;
    }
};

// The holder of the leases a test takes itself.
inline constexpr const char* kTestHolder = "test";

// A ticket with its replay waiting, made straight in the store and taken from the queue by the test
// as a worker takes it (only the taker decides it): the rig's own workers must be off (workers 0).
// Returned as the test accepts it, with a fresh entry id.
inline lbserver::Ticket Claimed(lbserver::VerifiedStore& store, lbserver::Ticket ticket, const std::string& replay) {
    EXPECT_TRUE(store.Insert(ticket));
    ticket.state = lbserver::TicketState::Queued;
    store.Submit(ticket, replay);
    const std::optional<lbserver::VerifyClaim> claim = store.ClaimNext(kTestHolder, 3'600'000);
    EXPECT_TRUE(claim && claim->ticket.id == ticket.id) << "another submission was due";
    ticket.state = lbserver::TicketState::Accepted;
    ticket.entry = lbserver::MakeEntryId();
    return ticket;
}

// A test on one board store: "sqlite" (a file in the test's folder) or "postgresql" (a database
// of the tests' own PostgreSQL server, the test skipped where that server cannot run), with the
// rig it makes there.
class OnStore : public ::testing::Test {
protected:
    explicit OnStore(std::string kind = "sqlite") : kind_(std::move(kind)) {}

    void SetUp() override {
        dir = lbtest::MakeTempDir("rollguard-verified");
        db = (dir / "board.db").string();
        if (kind_ == "postgresql") {
            pgtest::Postgres* server = pgtest::Postgres::Shared();
            if (server == nullptr) GTEST_SKIP() << pgtest::Postgres::SkipReason();
            db = server->NewDatabase();
            ASSERT_FALSE(db.empty()) << server->lastError;
        }
    }
    void TearDown() override {
        rig.reset();
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    // One game over recorded once for every test of the process.
    static const Recorded& GameOver() {
        static const Recorded game = [] {
            const fs::path folder = lbtest::MakeTempDir("rollguard-verified-game");
            Recorded recorded = Record(ROLLGUARD_BIN, kGameOverScript, 91, folder);
            std::error_code ignored;
            fs::remove_all(folder, ignored);
            return recorded;
        }();
        return game;
    }

    fs::path dir;
    std::string db;
    std::unique_ptr<Rig> rig;

private:
    std::string kind_;
};

// The same test on each board store, the parameter naming it.
class OnEachStore : public OnStore, public ::testing::WithParamInterface<std::string> {
protected:
    OnEachStore() : OnStore(GetParam()) {}
};

// The options for a verifier program; the test build's game is sanitized, so its address space
// cannot be bounded.
inline lbserver::VerifiedOptions VerifyWith(const std::string& program) {
    lbserver::VerifiedOptions options;
    options.verifier.program = program;
    options.workers = 2;
    options.maxReplayBytes = 256 * 1024;
    options.attempts = 2;
    options.retryAfter = std::chrono::milliseconds(100);
    options.poll = std::chrono::milliseconds(20);
#if defined(__SANITIZE_ADDRESS__)
    options.verifier.memoryBytes = 0;
#endif
    return options;
}

}  // namespace vtest
