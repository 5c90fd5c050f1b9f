#pragma once
// Time limits and a per-address bound for the connections of an HTTP server. A connection whose
// request head has not arrived within the header time-out (counted from its opening, TLS handshake
// included, or from its previous answer) is shut down, and so is one whose request is not answered
// within the body time-out after its head, or one past the bound of its address. When the open
// connections reach the cap, the one idle longest (waiting for a request head) is shut down to make
// room for the newcomer, so idle sockets can never keep a client out. Shutting down
// (not closing) leaves the descriptor to the server, which sees the end of the stream in its own
// loop and closes it; the watcher only touches connections the server has not yet reported closed.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "TrustedProxies.h"

namespace lbserver {

struct ConnectionRules {
    std::chrono::milliseconds headerTimeout{10'000};
    std::chrono::milliseconds bodyTimeout{30'000};
    int maxPerAddress = 64;  // 0: no bound.
    int maxConnections = 0;  // Open connections in all; 0: no cap.
};

class ConnectionGuard {
public:
    class Connection {
    public:
        const std::string& Address() const { return address_; }

    private:
        friend class ConnectionGuard;
        Connection(int fd, std::string address) : fd_(fd), address_(std::move(address)) {}
        const int fd_;
        const std::string address_;
        std::atomic<std::int64_t> deadline_{0};   // Steady nanoseconds; 0: none.
        std::atomic<std::int64_t> idleSince_{0};  // Steady nanoseconds since it waits for a head; 0: busy.
        bool counted_ = false;                    // In perAddress.
        bool shut_ = false;                       // Shut down by the guard; under the mutex.
        std::atomic<bool> linger_{false};         // Drain what the client still sends once closed.
    };

    // Addresses in `unbounded` (proxies whose clients all share their address) have no bound.
    ConnectionGuard(ConnectionRules rules, TrustedProxies unbounded);
    ~ConnectionGuard();
    ConnectionGuard(const ConnectionGuard&) = delete;
    ConnectionGuard& operator=(const ConnectionGuard&) = delete;

    // A new connection on `fd` from `address`; shut down at once when its address is at the bound.
    // At the cap, the connection idle longest is shut down instead (this one when no other is idle).
    Connection* Opened(int fd, std::string address);
    void HeadArrived(Connection* connection);
    void Answered(Connection* connection);
    // It was answered before its request's body was read: once the server closes it, what the
    // client still sends is read and dropped for a while (up to a bound), so that the answer is
    // not lost to the reset a close with unread data makes.
    void LingerOnClose(Connection* connection) { connection->linger_ = true; }
    // The server is about to close it; the pointer is no longer valid afterwards.
    void Closed(Connection* connection);

    // Connections shut down so far: past the bound, for a time-out, and to make room at the cap.
    std::uint64_t RefusedForBound() const { return refusedForBound_; }
    std::uint64_t TimedOut() const { return timedOut_; }
    std::uint64_t ClosedForRoom() const { return closedForRoom_; }

private:
    static std::int64_t Now();
    void Watch();
    // Under the mutex.
    void ShutDown(Connection* connection);
    void MakeRoom();
    void Drain(std::int64_t now);

    struct Lingering {
        int fd;  // A copy of the closed connection's descriptor, its sending side shut.
        size_t bytesLeft;
        std::int64_t until;
    };

    const ConnectionRules rules_;
    const TrustedProxies unbounded_;
    std::mutex mutex_;
    std::unordered_set<Connection*> open_;
    std::unordered_map<std::string, int> perAddress_;
    std::vector<Lingering> lingering_;
    size_t live_ = 0;  // Open and not shut down.
    std::atomic<std::uint64_t> refusedForBound_{0}, timedOut_{0}, closedForRoom_{0};
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::thread watcher_;
};

}  // namespace lbserver
