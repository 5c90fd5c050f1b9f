#pragma once
// The service's HTTP transport: GNU libmicrohttpd with one epoll loop per thread, so an idle,
// trickling or half-handshaken connection holds a socket and never a thread. Requests go to an
// HttpHandler; an answer that comes later (an add waiting for its commit) suspends the connection
// until it is ready. TLS (GnuTLS) handshakes run in the same loops, without blocking.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "ConnectionGuard.h"
#include "HttpExchange.h"

struct MHD_Daemon;

namespace lbserver {

class TlsCertificate;

struct HttpServerOptions {
    std::string host;  // As given to bind, without brackets.
    int port = 0;      // 0: any free port.
    int threads = 16;
    int listenBacklog = 4096;
    int maxConnections = 16384;
    ConnectionRules connections;
    TrustedProxies unbounded;       // Peers free of the per-address bound.
    TlsCertificate* tls = nullptr;  // Null: plain HTTP.
    std::string tlsPriorities;      // GnuTLS priority string of the versions and ciphers offered.
};

class HttpServer {
public:
    // Listens and starts serving; throws std::runtime_error when it cannot.
    HttpServer(HttpHandler& handler, HttpServerOptions options);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    int Port() const { return port_; }
    // Connections closed for a time-out, and at once for being past their address's bound.
    std::uint64_t TimedOut() const { return guard_.TimedOut(); }
    std::uint64_t RefusedForBound() const { return guard_.RefusedForBound(); }
    // Idle connections closed to make room for a new one at the cap.
    std::uint64_t ClosedForRoom() const { return guard_.ClosedForRoom(); }

    // Takes no more connections (each new one is closed at once); those open are still served.
    void StopListening();
    // Closes every connection and stops the threads.
    void Stop();

    struct Callbacks;  // The library's entry points, in HttpServer.cpp.

private:
    HttpHandler& handler_;
    ConnectionGuard guard_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> refusing_ = false;  // Set by StopListening.
    MHD_Daemon* daemon_ = nullptr;
};

}  // namespace lbserver
