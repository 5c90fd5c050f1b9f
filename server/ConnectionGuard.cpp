#include "ConnectionGuard.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace lbserver {

namespace {

constexpr std::chrono::milliseconds kWatchInterval{50};
// What a lingering connection may still send before it is closed for good.
constexpr size_t kLingerBytes = 1 << 20;
constexpr std::chrono::milliseconds kLingerTime{2000};

std::int64_t Nanoseconds(std::chrono::milliseconds span) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(span).count();
}

}  // namespace

ConnectionGuard::ConnectionGuard(ConnectionRules rules, TrustedProxies unbounded)
    : rules(rules), unbounded(std::move(unbounded)) {
    watcher = std::thread([this] { Watch(); });
}

ConnectionGuard::~ConnectionGuard() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    stopped.notify_all();
    watcher.join();
    for (Connection* connection : open) delete connection;
    for (const Lingering& copy : lingering) ::close(copy.fd);
}

std::int64_t ConnectionGuard::Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

ConnectionGuard::Connection* ConnectionGuard::Opened(int fd, std::string address) {
    auto* connection = new Connection(fd, std::move(address));
    const std::int64_t now = Now();
    connection->deadline = now + Nanoseconds(rules.headerTimeout);
    connection->idleSince = now;
    std::lock_guard lock(mutex);
    open.insert(connection);
    ++live;
    if (rules.maxPerAddress > 0 && !unbounded.Trusts(connection->address)) {
        int& count = perAddress[connection->address];
        if (count >= rules.maxPerAddress) {
            ++refusedForBound;
            if (count == 0) perAddress.erase(connection->address);
            ShutDown(connection);
            return connection;
        }
        ++count;
        connection->counted = true;
    }
    if (rules.maxConnections > 0 && live > static_cast<size_t>(rules.maxConnections)) MakeRoom();
    return connection;
}

void ConnectionGuard::HeadArrived(Connection* connection) {
    connection->idleSince = 0;
    if (connection->deadline != 0) connection->deadline = Now() + Nanoseconds(rules.bodyTimeout);
}

void ConnectionGuard::Answered(Connection* connection) {
    const std::int64_t now = Now();
    connection->idleSince = now;
    if (connection->deadline != 0) connection->deadline = now + Nanoseconds(rules.headerTimeout);
}

void ConnectionGuard::Closed(Connection* connection) {
    {
        std::lock_guard lock(mutex);
        if (connection->linger && !connection->shut) {
            const int copy = ::fcntl(connection->fd, F_DUPFD_CLOEXEC, 0);
            if (copy >= 0) {
                ::shutdown(copy, SHUT_WR);  // The answer is sent; the end of it follows.
                lingering.push_back({copy, kLingerBytes, Now() + Nanoseconds(kLingerTime)});
            }
        }
        open.erase(connection);
        if (!connection->shut) --live;
        if (connection->counted) {
            const auto found = perAddress.find(connection->address);
            if (found != perAddress.end() && --found->second <= 0) perAddress.erase(found);
        }
    }
    delete connection;
}

void ConnectionGuard::ShutDown(Connection* connection) {
    // Under the lock: the server has not closed this descriptor, so it is still this connection's.
    ::shutdown(connection->fd, SHUT_RDWR);
    connection->deadline = 0;
    connection->shut = true;
    --live;
}

void ConnectionGuard::MakeRoom() {
    Connection* longestIdle = nullptr;
    for (Connection* connection : open) {
        const std::int64_t since = connection->idleSince;
        if (connection->shut || since == 0) continue;
        if (!longestIdle || since < longestIdle->idleSince) longestIdle = connection;
    }
    if (!longestIdle) return;  // Never: the newcomer itself waits for its head.
    ++closedForRoom;
    ShutDown(longestIdle);
}

void ConnectionGuard::Drain(std::int64_t now) {
    char dropped[16384];
    for (size_t i = 0; i < lingering.size();) {
        Lingering& copy = lingering[i];
        ssize_t got = 0;
        while (copy.bytesLeft > 0 && (got = ::recv(copy.fd, dropped, sizeof dropped, MSG_DONTWAIT)) > 0) {
            copy.bytesLeft -= std::min(copy.bytesLeft, static_cast<size_t>(got));
        }
        const bool waiting = got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
        if (waiting && copy.bytesLeft > 0 && now < copy.until) {
            ++i;
            continue;
        }
        ::close(copy.fd);
        copy = lingering.back();
        lingering.pop_back();
    }
}

void ConnectionGuard::Watch() {
    std::unique_lock lock(mutex);
    while (!stopped.wait_for(lock, kWatchInterval, [this] { return stopping; })) {
        const std::int64_t now = Now();
        Drain(now);
        for (Connection* connection : open) {
            const std::int64_t deadline = connection->deadline;
            if (deadline == 0 || deadline > now) continue;
            ShutDown(connection);
            ++timedOut;
        }
    }
}

}  // namespace lbserver
