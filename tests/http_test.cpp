/*
 * Runs the curl-backed HTTP client against a small server on the loopback interface and checks
 * replies, size limits, failures and the exact bytes sent. The server works on its own thread,
 * takes one connection at a time, records the request and then sends whatever the test's handler
 * returns. The client is driven from the test thread through Poll or WaitIdle, and results are
 * read from the request objects afterwards. Data shared between the two threads is either atomic
 * or guarded by the server's mutex.
 */
#include "platform/http/Http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// A loopback listener that answers each connection from a handler of the request path.
// A handler result of nothing keeps the connection open without a byte of reply.
class RawServer {
public:
    using Handler = std::function<std::optional<std::string>(const std::string& path)>;

    // Binds to port 0 so the system picks a free port, then reads the chosen number back with
    // getsockname. The thread starts last, when the socket is already listening, so a client may
    // connect as soon as the constructor returns.
    explicit RawServer(Handler handler) : handler(std::move(handler)) {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(listener, 16), 0);
        socklen_t length = sizeof address;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        thread = std::thread([this] { Serve(); });
    }

    // The order matters: the thread uses both the listener and the held list, so it must be joined
    // before either is closed. An idle thread notices the flag within one 20 ms poll; one waiting
    // for request bytes can take up to 2 seconds more.
    ~RawServer() {
        stop = true;
        thread.join();
        for (int fd : held) ::close(fd);
        ::close(listener);
    }

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    int Accepted() const { return accepted; }
    // Every request read whole (head, and the body its Content-Length announces), in order.
    std::vector<std::string> Received() const {
        // Returns a copy made under the lock, because the server thread may be appending at the
        // same moment.
        std::lock_guard<std::mutex> lock(mutex);
        return received;
    }

private:
    // Handles connections strictly one after another, and calls the handler on this thread, so
    // whatever a handler captures must outlive the server.
    void Serve() {
        while (!stop) {
            // The short timeout lets the loop look at the stop flag again; a plain accept would
            // block until another client came and the join would hang.
            pollfd wait{listener, POLLIN, 0};
            if (::poll(&wait, 1, 20) <= 0) continue;
            const int fd = ::accept(listener, nullptr, nullptr);
            if (fd < 0) continue;
            // Counted before the request is read, so a test can see the connection even if no
            // reply ever follows.
            ++accepted;
            const std::string request = ReadRequest(fd);
            {
                // Recorded before the reply goes out, so a client that has its answer can rely on
                // finding its request in Received. The lock is released before the handler runs.
                std::lock_guard<std::mutex> lock(mutex);
                received.push_back(request);
            }
            const std::optional<std::string> reply = handler(PathOf(request));
            if (!reply) {
                // Keeping the descriptor open is what makes the server look silent; closing it
                // would end the request on the client's side.
                held.push_back(fd);
                continue;
            }
            size_t sent = 0;
            while (sent < reply->size()) {
                // A send may take only part of the data, hence the loop. MSG_NOSIGNAL matters when
                // the client drops an oversized reply midway: the send then returns an error
                // instead of raising SIGPIPE, which would kill the test process.
                const ssize_t n = ::send(fd, reply->data() + sent, reply->size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<size_t>(n);
            }
            ::close(fd);
        }
    }

    // Reads until the request is complete, the peer closes, or 2 seconds pass without data. In the
    // last two cases it returns what has arrived, possibly an empty string.
    static std::string ReadRequest(int fd) {
        std::string request;
        char buffer[1024];
        // A request is whole once the blank line and the announced body are in. With the blank
        // line at offset 60 and a length of 5, that takes 60 + 4 + 5 = 69 bytes. A length found
        // beyond the head is body text and counts as 0.
        auto whole = [&request] {
            const size_t head = request.find("\r\n\r\n");
            if (head == std::string::npos) return false;
            const size_t length = request.find("Content-Length: ");
            const size_t body =
                length == std::string::npos || length > head ? 0 : std::stoul(request.substr(length + 16));
            return request.size() >= head + 4 + body;
        };
        while (!whole()) {
            pollfd wait{fd, POLLIN, 0};
            if (::poll(&wait, 1, 2000) <= 0) break;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            request.append(buffer, static_cast<size_t>(n));
        }
        return request;
    }

    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the result is the 2 characters from
    // offset 4, "/a". Text without two spaces gives an empty path. A query string stays part of
    // the path.
    static std::string PathOf(const std::string& request) {
        const size_t start = request.find(' ');
        const size_t end = request.find(' ', start + 1);
        return start == std::string::npos || end == std::string::npos ? "" : request.substr(start + 1, end - start - 1);
    }

    Handler handler;
    int listener = -1;
    int port = 0;
    std::atomic<bool> stop = false;
    std::atomic<int> accepted = 0;
    // Needs no lock: only the server thread touches it until the join, and only the destructor
    // after that.
    std::vector<int> held;
    mutable std::mutex mutex;
    std::vector<std::string> received;
    std::thread thread;
};

// Announces the body's exact length, so the client can know the size before the body arrives.
std::string Response(int status, const std::string& body) {
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// Sends no total length, so the client can only find out that a body is too big while receiving
// it. Chunk sizes are written in hex: a full 65536-byte chunk starts with "10000". The zero-size
// chunk ends the body.
std::string ChunkedResponse(const std::string& body) {
    std::string text = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    constexpr size_t chunk = 64 * 1024;
    char size[32];
    for (size_t at = 0; at < body.size(); at += chunk) {
        const size_t n = std::min(chunk, body.size() - at);
        std::snprintf(size, sizeof size, "%zx\r\n", n);
        text += size;
        text.append(body, at, n);
        text += "\r\n";
    }
    return text + "0\r\n\r\n";
}

// Gets a free port number from the system but never listens on it, then closes the socket, so a
// connection there is refused.
int ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

TEST(CurlHttp, SeveralRequestsInFlightCompleteWithTheirOwnReplies) {
    RawServer server([](const std::string& path) -> std::optional<std::string> {
        if (path == "/missing") return Response(404, "nope");
        return Response(200, "body of " + path);
    });
    auto http = rg::MakeCurlHttp({});
    const std::vector<std::string> urls = {server.Url("/a"), server.Url("/b/c"), server.Url("/missing"),
                                           server.Url("/d")};
    std::vector<std::shared_ptr<rg::HttpRequest>> requests;
    for (const std::string& url : urls) requests.push_back(http->Get(url));
    EXPECT_TRUE(http->Busy());
    // Checked before any Poll or WaitIdle, so Get has to return without completing the request.
    for (const auto& request : requests) EXPECT_FALSE(request->Done());

    ASSERT_TRUE(http->WaitIdle(10));
    EXPECT_FALSE(http->Busy());
    EXPECT_EQ(http->SentUrls(), urls);
    for (size_t i = 0; i < urls.size(); ++i) {
        SCOPED_TRACE(urls[i]);
        EXPECT_TRUE(requests[i]->Done());
        // This covers the 404 too: a reply with an error status is a completed request, and
        // failure is kept for requests that got no usable reply.
        EXPECT_FALSE(requests[i]->Failed());
        EXPECT_EQ(requests[i]->Url(), urls[i]);
    }
    EXPECT_EQ(requests[0]->Status(), 200);
    EXPECT_EQ(requests[0]->Body(), "body of /a");
    EXPECT_EQ(requests[1]->Body(), "body of /b/c");
    EXPECT_EQ(requests[2]->Status(), 404);
    EXPECT_EQ(requests[2]->Body(), "nope");
    EXPECT_EQ(requests[3]->Body(), "body of /d");
}

// Tests both sides of the limit, with the size announced and with it unknown: exactly the cap
// passes, one byte more fails.
TEST(CurlHttp, ReplyBodyIsCappedAtOneMebibyte) {
    const size_t cap = rg::kHttpMaxBodyBytes;
    const struct {
        size_t size;
        bool chunked;
        bool failed;
    } cases[] = {
        {cap, false, false}, {cap + 1, false, true}, {cap, true, false}, {cap + 1, true, true}, {4 * cap, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + (c.chunked ? " chunked" : " with length"));
        const std::string body(c.size, 'x');
        RawServer server([&](const std::string&) -> std::optional<std::string> {
            return c.chunked ? ChunkedResponse(body) : Response(200, body);
        });
        auto http = rg::MakeCurlHttp({});
        const auto request = http->Get(server.Url("/big"));
        ASSERT_TRUE(http->WaitIdle(10));
        EXPECT_TRUE(request->Done());
        EXPECT_EQ(request->Failed(), c.failed);
        // A reply over the cap leaves an empty body, not a truncated one.
        EXPECT_EQ(request->Body().size(), c.failed ? 0 : c.size);
    }
}

TEST(CurlHttp, ClosedPortCompletesAsFailedWithEmptyBody) {
    auto http = rg::MakeCurlHttp({});
    const auto request = http->Get("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/lb/x/pipe");
    ASSERT_TRUE(http->WaitIdle(10));
    EXPECT_TRUE(request->Done());
    EXPECT_TRUE(request->Failed());
    EXPECT_EQ(request->Status(), 0);
    EXPECT_EQ(request->Body(), "");
}

TEST(CurlHttp, MalformedUrlCompletesAsFailed) {
    auto http = rg::MakeCurlHttp({});
    const auto bad = http->Get("no scheme at all");
    const auto ftp = http->Get("ftp://127.0.0.1/x");
    ASSERT_TRUE(http->WaitIdle(10));
    EXPECT_TRUE(bad->Done() && bad->Failed());
    EXPECT_TRUE(ftp->Done() && ftp->Failed());
    // Rejected URLs are still listed as sent.
    EXPECT_EQ(http->SentUrls().size(), 2u);
}

TEST(CurlHttp, PostSendsItsBodyByteForByteAndAGetStaysAPlainGet) {
    RawServer server([](const std::string& path) -> std::optional<std::string> {
        // The two statuses tell the replies apart: 201 for the bare ticket path, 202 for
        // everything else.
        return Response(path == "/v/tickets" ? 201 : 202, "{\"ok\":1}");
    });
    auto http = rg::MakeCurlHttp({});
    std::string replay("RGRP\x01", 5);
    // As 7 and 256 share no factor, the bytes run through all 256 values before repeating. With
    // the 5 leading bytes the body is 70005 long.
    for (int i = 0; i < 70000; ++i) replay += static_cast<char>(i * 7 % 256);  // NULs and high bytes, over 64 KiB
    rg::HttpCall upload;
    upload.method = "POST";
    upload.url = server.Url("/v/tickets/t/replay?name=Ann+B&time=83456");
    upload.body = replay;
    upload.contentType = "application/octet-stream";
    rg::HttpCall empty;
    empty.method = "POST";
    empty.url = server.Url("/v/tickets");
    const auto posted = http->Send(upload);
    const auto emptyPost = http->Send(empty);
    const auto got = http->Get(server.Url("/lb/code/pipe"));
    ASSERT_TRUE(http->WaitIdle(10));
    EXPECT_EQ(posted->Status(), 202);
    EXPECT_EQ(emptyPost->Status(), 201);
    EXPECT_EQ(got->Status(), 202);
    EXPECT_EQ(posted->Body(), "{\"ok\":1}");
    EXPECT_EQ(http->SentUrls(), (std::vector<std::string>{upload.url, empty.url, got->Url()}));

    const std::vector<std::string> received = server.Received();
    ASSERT_EQ(received.size(), 3u);
    // Looks requests up by their first line, because connections made in parallel may reach the
    // server in any order.
    auto find = [&](const std::string& start) {
        for (const std::string& r : received)
            if (r.rfind(start, 0) == 0) return r;
        return std::string();
    };
    const std::string post = find("POST /v/tickets/t/replay?name=Ann+B&time=83456 HTTP/1.1\r\n");
    ASSERT_FALSE(post.empty());
    EXPECT_NE(post.find("\r\nContent-Type: application/octet-stream\r\n"), std::string::npos);
    EXPECT_NE(post.find("\r\nContent-Length: " + std::to_string(replay.size()) + "\r\n"), std::string::npos);
    // curl can announce a large body with an Expect header and hold it back for a while; this
    // server never sends such a go-ahead.
    EXPECT_EQ(post.find("Expect:"), std::string::npos) << "no wait for a go-ahead before the body";
    EXPECT_EQ(post.substr(post.find("\r\n\r\n") + 4), replay);
    const std::string bare = find("POST /v/tickets HTTP/1.1\r\n");
    ASSERT_FALSE(bare.empty());
    // An empty POST still has to state a length of 0, so the receiver knows that no body follows.
    EXPECT_NE(bare.find("\r\nContent-Length: 0\r\n"), std::string::npos);
    const std::string get = find("GET /lb/code/pipe HTTP/1.1\r\n");
    ASSERT_FALSE(get.empty()) << "the peer board's request is a plain GET";
    EXPECT_EQ(get.find("Content-"), std::string::npos);
    EXPECT_EQ(get.size(), get.find("\r\n\r\n") + 4) << "with no body";
}

TEST(CurlHttp, ACallsOwnReplyCapHoldsForItsReply) {
    const std::string body(3000, 'r');
    RawServer server([&](const std::string&) -> std::optional<std::string> { return Response(200, body); });
    auto http = rg::MakeCurlHttp({});
    rg::HttpCall small, enough;
    small.url = enough.url = server.Url("/x");
    // The body is 3000 bytes, so this limit is one byte short, while the other equals the size and
    // must pass.
    small.maxReplyBytes = 2999;
    enough.maxReplyBytes = 3000;
    const auto cut = http->Send(small);
    const auto whole = http->Send(enough);
    ASSERT_TRUE(http->WaitIdle(10));
    EXPECT_TRUE(cut->Failed());
    EXPECT_FALSE(whole->Failed());
    EXPECT_EQ(whole->Body(), body);
}

TEST(CurlHttp, SilentServerLeavesTheRequestInFlightUntilDestroyed) {
    RawServer server([](const std::string&) -> std::optional<std::string> { return std::nullopt; });
    auto http = rg::MakeCurlHttp({});
    const auto request = http->Get(server.Url("/lb/x/pipe"));
    // The transfer only advances when polled, so this polls for up to about a second until the
    // server has accepted the connection.
    for (int frame = 0; frame < 100 && server.Accepted() == 0; ++frame) {
        http->Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(server.Accepted(), 1);
    for (int frame = 0; frame < 30; ++frame) {
        http->Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // WaitIdle reports false when its time runs out, and giving up must not cancel the request.
    EXPECT_FALSE(http->WaitIdle(0.2));
    EXPECT_TRUE(http->Busy());
    EXPECT_FALSE(request->Done());

    // Destroying the client finishes what is still in flight as failed. The test's own shared
    // pointer keeps the request readable afterwards.
    http.reset();
    EXPECT_TRUE(request->Done());
    EXPECT_TRUE(request->Failed());
    EXPECT_EQ(request->Body(), "");
}

}  // namespace
