// The service's connection model against clients that hold connections without finishing a
// request: idle sockets, clients trickling a byte a second, half-done TLS handshakes, and many
// connections from one address. None of them may keep another client from being answered.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "HttpServer.h"
#include "LeaderboardServiceFixture.h"
#include "WaitUntil.h"

namespace {

using lbtest::LocalService;
using namespace std::chrono_literals;

// A loopback connection to the service from a source address of the loopback range.
class Connection {
public:
    Connection(int port, const std::string& from) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in source{};
        source.sin_family = AF_INET;
        ::inet_pton(AF_INET, from.c_str(), &source.sin_addr);
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        target.sin_port = htons(static_cast<uint16_t>(port));
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
            ::connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
            Close();
        }
    }
    ~Connection() { Close(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool Connected() const { return fd >= 0; }
    bool Send(std::string_view bytes) {
        return fd >= 0 && ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }

    // What arrives until the service closes the connection or `limit` passes; `closed` tells which.
    std::string ReadUntilClosed(std::chrono::milliseconds limit, bool& closed) {
        std::string got;
        closed = false;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        char buffer[4096];
        while (fd >= 0 && std::chrono::steady_clock::now() < deadline) {
            pollfd wait{fd, POLLIN, 0};
            if (::poll(&wait, 1, 50) <= 0) continue;
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) {
                reset = n < 0 && errno == ECONNRESET;
                closed = true;
                break;
            }
            got.append(buffer, static_cast<size_t>(n));
        }
        return got;
    }

    // Whether the service has closed it (seen at once, without waiting); once true, stays true.
    bool ClosedByPeer() {
        if (peerClosed) return true;
        pollfd wait{fd, POLLIN, 0};
        char byte;
        peerClosed = fd < 0 || (::poll(&wait, 1, 0) == 1 && ::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0);
        return peerClosed;
    }

    // Whether the last read failed with a reset.
    bool WasReset() const { return reset; }

    // What arrives until it holds `marker` (then all of it), or "" when the connection closes or `limit` passes.
    std::string ReadUntil(std::string_view marker, std::chrono::milliseconds limit) {
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        char buffer[4096];
        while (fd >= 0 && got.find(marker) == std::string::npos) {
            if (std::chrono::steady_clock::now() >= deadline) return "";
            pollfd wait{fd, POLLIN, 0};
            if (::poll(&wait, 1, 50) <= 0) continue;
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) return "";
            got.append(buffer, static_cast<size_t>(n));
        }
        return got;
    }

    // A health check on a connection kept open after it; true when it was answered.
    bool CheckHealthKeepingOpen() {
        return Send("GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n") && !ReadUntil("\r\n\r\nok\n", 10s).empty();
    }

    // One request and its answer's status line ("" when the service closes without one).
    std::string StatusLineOf(const std::string& target, const std::string& headers = "", const std::string& body = "") {
        if (!Send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + headers + "\r\n" +
                  body)) {
            return "";
        }
        bool closed = false;
        const std::string reply = ReadUntilClosed(10s, closed);
        return reply.substr(0, reply.find("\r\n"));
    }

private:
    void Close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    int fd = -1;
    bool reset = false;
    bool peerClosed = false;
};

// Source addresses for `count` connections, `perAddress` on each of 127.0.0.10 onwards.
std::string SpreadAddress(int index, int perAddress = 20) {
    return "127.0.0." + std::to_string(10 + index / perAddress);
}

// Raises this process's descriptor limit as far as allowed; the limit then.
int RaiseFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    return static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 1 << 20));
}

std::vector<std::unique_ptr<Connection>> OpenIdle(int port, int count) {
    std::vector<std::unique_ptr<Connection>> open;
    for (int i = 0; i < count; ++i) open.push_back(std::make_unique<Connection>(port, SpreadAddress(i)));
    return open;
}

class LeaderboardConnections : public ::testing::Test {
protected:
    void SetUp() override { fileLimit = RaiseFileLimit(); }
    void TearDown() override {
        if (HasFailure()) std::cerr << "service log:\n" << service.Log();
    }
    void Start(std::vector<std::string> extra = {}) { ASSERT_TRUE(service.Start(std::move(extra))) << service.Log(); }

    // A fetch made by a client of its own answers the board's list.
    void ExpectFetchAnswered(const std::string& caFile = "") {
        ASSERT_NE(LocalService::Get(service.AddUrl("Probe", 777), caFile), "");
        const auto rows = lbproto::ToListHighToLow(LocalService::Get(service.CheckUrl(), caFile));
        ASSERT_TRUE(rows.has_value());
        ASSERT_FALSE(rows->empty());
        EXPECT_EQ(rows->front().playerName, "Probe");
    }

    std::string Metrics() const {
        return LocalService::Get(service.base.substr(0, service.base.size() - 4) + "/metrics");
    }

    LocalService service;
    int fileLimit = 1024;
};

TEST_F(LeaderboardConnections, ConnectionsThatSendNoCompleteHeadAreClosedAfterTheHeaderTimeout) {
    Start({"--header-timeout", "0.5"});
    const struct {
        const char* name;
        std::string sent;
    } cases[] = {
        {"nothing sent", ""},
        {"a head never finished", "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n"},
        {"kept alive after an answer", "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Connection idle(service.Port(), "127.0.0.1");
        ASSERT_TRUE(idle.Connected());
        ASSERT_TRUE(idle.Send(c.sent));
        bool closed = false;
        const std::string got = idle.ReadUntilClosed(10s, closed);
        EXPECT_TRUE(closed);
        // The one complete request is answered before its connection times out.
        EXPECT_EQ(got.rfind("HTTP/1.1 200", 0) == 0, c.sent.find("\r\n\r\n") != std::string::npos) << got;
    }
    // A client that sends its request at once is served as before.
    Connection prompt(service.Port(), "127.0.0.1");
    EXPECT_EQ(prompt.StatusLineOf("/healthz"), "HTTP/1.1 200 OK");
    EXPECT_NE(Metrics().find("rollguard_connections_closed_total{reason=\"timeout\"} 3\n"), std::string::npos)
        << Metrics();
}

TEST_F(LeaderboardConnections, ARequestBodyIsBoundInTimeAndInSize) {
    Start({"--header-timeout", "60", "--body-timeout", "0.5"});
    Connection stuck(service.Port(), "127.0.0.1");
    ASSERT_TRUE(stuck.Send("GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\nab"));
    bool closed = false;
    const std::string got = stuck.ReadUntilClosed(10s, closed);
    EXPECT_TRUE(closed) << "still open long after the body time-out";
    EXPECT_EQ(got, "");

    // No route takes a body: a large one is refused before it is read.
    Connection large(service.Port(), "127.0.0.1");
    EXPECT_EQ(large.StatusLineOf("/healthz", "Content-Length: 100000\r\n"), "HTTP/1.1 413 Content Too Large");
    Connection small(service.Port(), "127.0.0.1");
    EXPECT_EQ(small.StatusLineOf("/healthz", "Content-Length: 5\r\n", "hello"), "HTTP/1.1 200 OK");
}

// Each head frames its body in a way a proxy in front could read otherwise; the bytes after it
// would be a second request. Answered 400 and closed at once, long before either time-out.
TEST_F(LeaderboardConnections, AmbiguouslyFramedRequestsAreRefusedAndClosedAtOnce) {
    Start({"--header-timeout", "60", "--body-timeout", "60"});
    const std::string smuggled = "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const struct {
        const char* name;
        std::string headers;
        std::string body;
        std::string status;
    } cases[] = {
        {"two lengths", "Content-Length: 0\r\nContent-Length: " + std::to_string(smuggled.size()) + "\r\n", smuggled,
         "HTTP/1.1 400"},
        {"a length and chunks", "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n", "0\r\n\r\n" + smuggled,
         "HTTP/1.1 400"},
        {"an unknown coding", "Transfer-Encoding: gzip\r\n", smuggled, "HTTP/1.1 400"},
        {"chunks, then an unknown coding", "Transfer-Encoding: chunked\r\nTransfer-Encoding: gzip\r\n", smuggled,
         "HTTP/1.1 400"},
        {"a length that is no number", "Content-Length: 5x\r\n", "hello" + smuggled, "HTTP/1.1 400"},
        {"a signed length", "Content-Length: +5\r\n", "hello" + smuggled, "HTTP/1.1 400"},
        // The sound forms are served, and only the one request is answered.
        {"chunks alone", "Transfer-Encoding: chunked\r\n", "5\r\nhello\r\n0\r\n\r\n", "HTTP/1.1 200"},
        {"one length", "Content-Length: 5\r\n", "hello", "HTTP/1.1 200"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Connection client(service.Port(), "127.0.0.1");
        ASSERT_TRUE(client.Send("GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n" + c.headers + "\r\n" + c.body));
        bool closed = false;
        const std::string reply = client.ReadUntilClosed(c.status == "HTTP/1.1 400" ? 20s : 1s, closed);
        EXPECT_EQ(reply.substr(0, c.status.size()), c.status) << reply;
        EXPECT_EQ(reply.find("rollguard_"), std::string::npos) << "a second request was read from the body";
        if (c.status == "HTTP/1.1 400") {
            EXPECT_TRUE(closed) << "kept open after a refused framing";
        }
    }
}

// A declared body over the limit is answered 413 before it is read, and the bytes the client is
// still sending meanwhile do not turn the answer into a reset.
TEST_F(LeaderboardConnections, AnOversizeBodyGetsItsAnswerNotAReset) {
    Start();
    for (const size_t size : {size_t{5000}, size_t{300000}}) {
        SCOPED_TRACE(size);
        Connection client(service.Port(), "127.0.0.1");
        ASSERT_TRUE(client.Send("GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(size) +
                                "\r\n\r\n"));
        // As a client that uploads while it reads: the body goes on in pieces after the answer came.
        bool closed = false;
        std::string reply = client.ReadUntil("\r\n\r\n", 10s);
        EXPECT_EQ(reply.substr(0, 12), "HTTP/1.1 413") << reply;
        for (size_t sent = 0; sent < size; sent += 1000) client.Send(std::string(1000, 'x'));
        reply = client.ReadUntilClosed(10s, closed);
        EXPECT_TRUE(closed);
        EXPECT_FALSE(client.WasReset()) << "the connection was reset";
    }
    // A body of no announced length is read to its end, and then answered 413.
    std::string chunks;
    for (int i = 0; i < 10; ++i) chunks += "3e8\r\n" + std::string(1000, 'x') + "\r\n";
    Connection chunked(service.Port(), "127.0.0.1");
    ASSERT_TRUE(chunked.Send("GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n" + chunks +
                             "0\r\n\r\n"));
    bool closed = false;
    const std::string reply = chunked.ReadUntilClosed(10s, closed);
    EXPECT_EQ(reply.substr(0, 12), "HTTP/1.1 413") << reply;
    EXPECT_TRUE(closed);
}

TEST_F(LeaderboardConnections, AtTheCapTheLongestIdleMakeRoomForANewClient) {
    constexpr int kCap = 8;
    Start({"--max-connections", std::to_string(kCap), "--header-timeout", "60"});
    // Each connection has had an answer, so the service has taken it, and it stays open and idle.
    std::vector<std::unique_ptr<Connection>> held;
    for (int i = 0; i < kCap; ++i) {
        held.push_back(std::make_unique<Connection>(service.Port(), SpreadAddress(i, 1)));
        ASSERT_TRUE(held.back()->CheckHealthKeepingOpen()) << "connection " << i;
    }
    std::vector<std::unique_ptr<Connection>> fresh;
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        fresh.push_back(std::make_unique<Connection>(service.Port(), "127.0.0.200"));
        EXPECT_TRUE(fresh.back()->CheckHealthKeepingOpen()) << "a new client was kept out by idle connections";
        // One of those idle longer made the room each time (which one, among answers a moment
        // apart, depends on when the service saw each answer done); the newer ones stay.
        int closed = 0;
        for (int wait = 0; wait < 500 && closed < round; ++wait) {
            closed =
                static_cast<int>(std::count_if(held.begin(), held.end(), [](auto& c) { return c->ClosedByPeer(); }));
            if (closed < round) std::this_thread::sleep_for(20ms);
        }
        EXPECT_EQ(closed, round);
        for (auto& connection : fresh) EXPECT_FALSE(connection->ClosedByPeer());
    }
    EXPECT_NE(Metrics().find("rollguard_connections_closed_total{reason=\"capacity\"}"), std::string::npos);
}

TEST_F(LeaderboardConnections, AnAddressPastItsBoundIsRefusedWhileOthersAreServed) {
    Start({"--max-connections-per-address", "4", "--trusted-proxy", "127.0.0.3"});
    std::vector<std::unique_ptr<Connection>> held;
    for (int i = 0; i < 4; ++i) {
        held.push_back(std::make_unique<Connection>(service.Port(), "127.0.0.2"));
        // Answered, so taken by the service before the fifth comes.
        ASSERT_TRUE(held.back()->CheckHealthKeepingOpen());
    }
    Connection fifth(service.Port(), "127.0.0.2");
    EXPECT_EQ(fifth.StatusLineOf("/healthz"), "") << "the fifth connection of one address was served";
    EXPECT_NE(Metrics().find("rollguard_connections_closed_total{reason=\"address_bound\"} 1\n"), std::string::npos)
        << Metrics();

    Connection other(service.Port(), "127.0.0.1");
    EXPECT_EQ(other.StatusLineOf("/healthz"), "HTTP/1.1 200 OK");

    // A trusted proxy speaks for many clients: it has no bound.
    std::vector<std::unique_ptr<Connection>> viaProxy;
    for (int i = 0; i < 6; ++i) viaProxy.push_back(std::make_unique<Connection>(service.Port(), "127.0.0.3"));
    for (auto& connection : viaProxy) EXPECT_EQ(connection->StatusLineOf("/healthz"), "HTTP/1.1 200 OK");

    // A closed connection frees its place, once the service has seen it close.
    held.pop_back();
    EXPECT_TRUE(testwait::WaitUntil([&] {
        Connection again(service.Port(), "127.0.0.2");
        return again.StatusLineOf("/healthz") == "HTTP/1.1 200 OK";
    })) << "the closed connection's place was never freed";
}

TEST_F(LeaderboardConnections, HalfDoneTlsHandshakesDoNotDelayAFetch) {
    const std::filesystem::path cert = lbtest::MakeCertificate(service.dir);
    if (cert.empty()) GTEST_SKIP() << "the openssl tool is not installed";
    Start({"--tls-cert", cert.string(), "--tls-key", (service.dir / "key.pem").string()});
    // Each starts a handshake record of 512 bytes and sends none of them.
    std::vector<std::unique_ptr<Connection>> stalled = OpenIdle(service.Port(), 200);
    for (auto& connection : stalled) ASSERT_TRUE(connection->Send(std::string("\x16\x03\x01\x02\x00", 5)));
    ExpectFetchAnswered(cert.string());
}

// Stress: a thousand idle sockets (fewer when the descriptor limit is low; sixteen would hold
// every thread of a thread-per-connection server) and two hundred clients sending a byte a second.
TEST_F(LeaderboardConnections, StressAFetchIsAnsweredBehindIdleAndTricklingClients) {
    constexpr int kSpare = 100;  // Descriptors for everything else of this test.
    const int idleCount = std::min(1000, fileLimit - 200 - kSpare);
    if (idleCount < 100) GTEST_SKIP() << "a descriptor limit of " << fileLimit << " leaves too few sockets";
    Start();
    std::vector<std::unique_ptr<Connection>> idle = OpenIdle(service.Port(), idleCount);
    std::vector<std::unique_ptr<Connection>> slow;
    for (int i = 0; i < 200; ++i) slow.push_back(std::make_unique<Connection>(service.Port(), SpreadAddress(i, 4)));
    for (auto& connection : idle) ASSERT_TRUE(connection->Connected());
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    int rounds = 0;
    std::thread trickle([&] {
        const std::string head = "GET /healthz HTTP/1.1\r\nX-Slow: ";
        std::unique_lock lock(mutex);
        for (size_t at = 0; !done; ++at) {
            for (auto& connection : slow) connection->Send(std::string(1, at < head.size() ? head[at] : 'a'));
            ++rounds;
            changed.notify_all();
            changed.wait_for(lock, 1s, [&] { return done; });  // a byte a second
        }
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return rounds >= 2; });  // the trickle is under way
    }
    for (int i = 0; i < 3; ++i) ExpectFetchAnswered();
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    changed.notify_all();
    trickle.join();
}

TEST_F(LeaderboardConnections, StressTwoThousandConcurrentFetchesAreAllAnswered) {
    constexpr int kClients = 2000;
    if (fileLimit < kClients + 300) GTEST_SKIP() << "a descriptor limit of " << fileLimit << " is too low";
    Start();
    ASSERT_NE(LocalService::Get(service.AddUrl("Probe", 777)), "");
    // Every connection is made and its request sent before any answer is read: the service has
    // to take all of them at once, from its listen queue on.
    // A listen queue too short drops connections, which the clients' kernels retry a second and
    // more later: all of it then takes tens of seconds (38 s with a queue of 4) instead of well
    // under one.
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::unique_ptr<Connection>> clients;
    const std::string target = service.CheckUrl().substr(service.CheckUrl().find("/lb/"));
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<Connection>(service.Port(), SpreadAddress(i)));
        ASSERT_TRUE(clients.back()->Connected()) << "connection " << i;
        ASSERT_TRUE(clients.back()->Send(request)) << "connection " << i;
    }
    int answered = 0;
    for (auto& client : clients) {
        bool closed = false;
        const std::string reply = client->ReadUntilClosed(30s, closed);
        if (reply.rfind("HTTP/1.1 200", 0) == 0 && reply.find("Probe|777|") != std::string::npos) ++answered;
    }
    EXPECT_EQ(answered, kClients);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s) << "connections waited for the listen queue";
}

// Answers every request with 200 at once.
class OkHandler final : public lbserver::HttpHandler {
public:
    void Handle(const lbserver::HttpRequest&, lbserver::HttpReply reply) override {
        lbserver::HttpResponse response;
        response.status = 200;
        response.SetBody("ok\n", "text/plain");
        reply(std::move(response));
    }
};

// The service stops on SIGTERM by taking no new connections while it finishes those open: a
// connection made then is closed unserved, an open one is still answered, and stopping while
// clients keep connecting never brings the process down.
TEST(HttpServerStop, NewConnectionsAreClosedOpenOnesServedAndStoppingUnderConnectionsIsSafe) {
    OkHandler handler;
    lbserver::HttpServerOptions options;
    options.host = "127.0.0.1";
    options.threads = 4;
    {
        lbserver::HttpServer server(handler, options);
        Connection kept(server.Port(), "127.0.0.1");
        ASSERT_TRUE(kept.CheckHealthKeepingOpen());
        server.StopListening();
        Connection late(server.Port(), "127.0.0.1");
        EXPECT_EQ(late.StatusLineOf("/"), "") << "a connection made after StopListening was served";
        EXPECT_TRUE(kept.CheckHealthKeepingOpen()) << "an open connection lost its service";
        server.Stop();
    }
    for (int round = 0; round < 1000; ++round) {
        lbserver::HttpServer server(handler, options);
        std::atomic<bool> done = false;
        std::thread clients([&] {
            while (!done) Connection(server.Port(), "127.0.0.1").StatusLineOf("/");
        });
        Connection first(server.Port(), "127.0.0.1");
        ASSERT_TRUE(first.CheckHealthKeepingOpen());
        server.StopListening();
        server.Stop();
        done = true;
        clients.join();
    }
}

}  // namespace
