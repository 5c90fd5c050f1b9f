/*
 * Tracks a server's connections from Opened to Closed and shuts down those that run late, exceed
 * their address's bound or must make room. The server's calls move each connection between waiting
 * for a head and being busy, and a watcher thread compares the deadlines with the clock. One mutex
 * covers the set of connections, the counts and the lingering descriptors, while the deadline and
 * idle time are atomics that HeadArrived and Answered update without it. Each pointer from Opened
 * must be handed to Closed, which frees it.
 */
#include "ConnectionGuard.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace lbserver {

namespace {

// A deadline can be noticed about this much late, since the watcher looks only once per interval.
constexpr std::chrono::milliseconds kWatchInterval{50};
// What a lingering connection may still send before it is closed for good.
constexpr size_t kLingerBytes = 1 << 20;
constexpr std::chrono::milliseconds kLingerTime{2000};

std::int64_t Nanoseconds(std::chrono::milliseconds span) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(span).count();
}

}  // namespace

ConnectionGuard::ConnectionGuard(ConnectionRules rules, TrustedProxies unbounded)
    : rules_(rules), unbounded_(std::move(unbounded)) {
    // Started in the constructor's body, once the members the thread uses are initialised.
    watcher_ = std::thread([this] { Watch(); });
}

ConnectionGuard::~ConnectionGuard() {
    {
        // Set under the mutex so that the watcher cannot miss the wake-up between testing the flag
        // and going to sleep.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopped_.notify_all();
    watcher_.join();
    // With the watcher joined, the sets can be walked without the lock. The server's descriptors
    // are left open; only the lingering copies belong to the guard.
    for (Connection* connection : open_) delete connection;
    for (const Lingering& copy : lingering_) ::close(copy.fd);
}

std::int64_t ConnectionGuard::Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

ConnectionGuard::Connection* ConnectionGuard::Opened(int fd, std::string address) {
    auto* connection = new Connection(fd, std::move(address));
    const std::int64_t now = Now();
    connection->deadline_ = now + Nanoseconds(rules_.headerTimeout);
    connection->idleSince_ = now;
    std::lock_guard lock(mutex_);
    open_.insert(connection);
    // Counted before the checks below because ShutDown takes one off again.
    ++live_;
    if (rules_.maxPerAddress > 0 && !unbounded_.Trusts(connection->address_)) {
        int& count = perAddress_[connection->address_];
        if (count >= rules_.maxPerAddress) {
            ++refusedForBound_;
            if (count == 0) perAddress_.erase(connection->address_);
            ShutDown(connection);
            // A refused connection is still returned and stays in `open_`, as the server has yet
            // to close it and report that through Closed.
            return connection;
        }
        ++count;
        connection->counted_ = true;
    }
    // The newcomer is already in `live_`: with a cap of 100, the 101st makes it 101 and one
    // connection is shut down.
    if (rules_.maxConnections > 0 && live_ > static_cast<size_t>(rules_.maxConnections)) MakeRoom();
    return connection;
}

void ConnectionGuard::HeadArrived(Connection* connection) {
    // Zero marks it busy, so MakeRoom passes it over while its request is being served.
    connection->idleSince_ = 0;
    if (connection->deadline_ != 0) connection->deadline_ = Now() + Nanoseconds(rules_.bodyTimeout);
}

void ConnectionGuard::Answered(Connection* connection) {
    const std::int64_t now = Now();
    connection->idleSince_ = now;
    if (connection->deadline_ != 0) connection->deadline_ = now + Nanoseconds(rules_.headerTimeout);
}

void ConnectionGuard::Closed(Connection* connection) {
    {
        std::lock_guard lock(mutex_);
        if (connection->linger_ && !connection->shut_) {
            // The copy keeps the socket alive after the server closes its own descriptor. If
            // duplicating fails, the connection simply closes without lingering.
            const int copy = ::fcntl(connection->fd_, F_DUPFD_CLOEXEC, 0);
            if (copy >= 0) {
                ::shutdown(copy, SHUT_WR);  // The answer is sent; the end of it follows.
                lingering_.push_back({copy, kLingerBytes, Now() + Nanoseconds(kLingerTime)});
            }
        }
        open_.erase(connection);
        if (!connection->shut_) --live_;
        // The address's count is held until here, even after a shutdown, so its slot frees up only
        // once the server closes the connection.
        if (connection->counted_) {
            const auto found = perAddress_.find(connection->address_);
            if (found != perAddress_.end() && --found->second <= 0) perAddress_.erase(found);
        }
    }
    delete connection;
}

void ConnectionGuard::ShutDown(Connection* connection) {
    // Under the lock: the server has not closed this descriptor, so it is still this connection's.
    ::shutdown(connection->fd_, SHUT_RDWR);
    connection->deadline_ = 0;
    connection->shut_ = true;
    // Taken off at once, so the cap need not wait for the server's close; Closed sees `shut_` and
    // does not subtract again.
    --live_;
}

void ConnectionGuard::MakeRoom() {
    Connection* longestIdle = nullptr;
    for (Connection* connection : open_) {
        const std::int64_t since = connection->idleSince_;
        if (connection->shut_ || since == 0) continue;
        if (!longestIdle || since < longestIdle->idleSince_) longestIdle = connection;
    }
    if (!longestIdle) return;  // Never: the newcomer itself waits for its head.
    ++closedForRoom_;
    ShutDown(longestIdle);
}

void ConnectionGuard::Drain(std::int64_t now) {
    char dropped[16384];
    for (size_t i = 0; i < lingering_.size();) {
        Lingering& copy = lingering_[i];
        ssize_t got = 0;
        // MSG_DONTWAIT keeps a silent client from blocking the watcher, which holds the mutex
        // here.
        while (copy.bytesLeft > 0 && (got = ::recv(copy.fd, dropped, sizeof dropped, MSG_DONTWAIT)) > 0) {
            // The minimum keeps the unsigned count from wrapping: with 100 bytes left and 16384
            // received it becomes 0.
            copy.bytesLeft -= std::min(copy.bytesLeft, static_cast<size_t>(got));
        }
        // End of stream gives 0 and a real error gives another errno; both end the lingering
        // early.
        const bool waiting = got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
        if (waiting && copy.bytesLeft > 0 && now < copy.until) {
            ++i;
            continue;
        }
        ::close(copy.fd);
        // The last element fills the gap and `i` stays put, so the moved one is examined next.
        copy = lingering_.back();
        lingering_.pop_back();
    }
}

void ConnectionGuard::Watch() {
    std::unique_lock lock(mutex_);
    // The mutex is released while waiting and held again for the whole pass.
    while (!stopped_.wait_for(lock, kWatchInterval, [this] { return stopping_; })) {
        const std::int64_t now = Now();
        Drain(now);
        for (Connection* connection : open_) {
            const std::int64_t deadline = connection->deadline_;
            if (deadline == 0 || deadline > now) continue;
            // Leaves `open_` unchanged, so the loop's iterator stays valid; the entry goes when
            // the server reports the close.
            ShutDown(connection);
            ++timedOut_;
        }
    }
}

}  // namespace lbserver
