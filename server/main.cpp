// rollguard-leaderboard: a self-hosted leaderboard service for the game's online Top 100.

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Admin.h"
#include "Board.h"
#include "BoardStore.h"
#include "ClientSettings.h"
#include "DailyStore.h"
#include "HttpServer.h"
#include "Service.h"
#include "ServiceLog.h"
#include "ServiceOptions.h"
#include "SystemdNotify.h"
#include "TlsCertificate.h"
#include "TrustedProxies.h"
#include "VerifiedBoard.h"
#include "VerifiedStore.h"
#include "Version.h"

namespace {

// The address a client on this machine reaches the service by.
std::string UrlHost(const std::string& host) {
    // A wildcard address can be listened on but is no destination for a client, so it becomes
    // loopback. An IPv6 literal gets brackets, because callers append a colon and the port, which
    // would otherwise read as part of the address.
    if (host == "0.0.0.0" || host.empty()) return "127.0.0.1";
    if (host == "::") return "[::1]";
    if (host.find(':') != std::string::npos) return "[" + host + "]";
    return host;
}

// Held for the life of the process so a second service cannot share the database.
int LockDatabase(const std::string& dbPath) {
    const std::string lockPath = dbPath + ".lock";
    // The lock is on a file beside the database. The kernel drops it when the descriptor closes or
    // the process ends, so a leftover file does not block the next start. Close-on-exec matters: a
    // game started by this service would otherwise share the descriptor and could keep the lock
    // alive after the service died.
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error(lbserver::SystemError("cannot open " + lockPath));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        throw std::runtime_error("another rollguard-leaderboard is using " + dbPath);
    }
    return fd;
}

std::chrono::milliseconds Milliseconds(double seconds) {
    return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
}

std::uint64_t MonotonicMicroseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // 3 s and 500000 ns give 3000500. The reload notification expects this clock, so wall-clock
    // time would not do.
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
}

// Every connection is a descriptor: take all the kernel allows this process.
void RaiseFileLimit() {
    rlimit limit{};
    // A process may raise its soft limit up to the hard one without privileges. If either call
    // fails, the service carries on with the limit it has.
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// Serves SIGHUP (reloads the certificate) until SIGTERM or SIGINT comes; that signal.
int WaitForStop(const sigset_t& signals, lbserver::TlsCertificate* certificate) {
    using lbserver::LogLevel;
    // sigwait takes a pending signal out of the queue, which needs the signals in the set blocked
    // in every thread; main sees to that before it starts any. No handler runs, so the reload
    // below may log, allocate and read files like ordinary code.
    for (;;) {
        int signal = 0;
        if (sigwait(&signals, &signal) != 0) continue;
        if (signal != SIGHUP) return signal;
        // Each RELOADING notice is closed by READY=1 further down, also when the reload failed or
        // there was nothing to reload; otherwise the service manager would go on waiting for the
        // reload to end.
        lbserver::NotifyServiceManager("RELOADING=1\nMONOTONIC_USEC=" + std::to_string(MonotonicMicroseconds()));
        std::string error;
        if (!certificate) {
            lbserver::WriteLog(LogLevel::Info, "SIGHUP, nothing to reload without TLS");
        } else if (certificate->Reload(error)) {
            lbserver::WriteLog(LogLevel::Info, "SIGHUP, TLS certificate and key reloaded");
        } else {
            lbserver::WriteLog(LogLevel::Error, "SIGHUP, keeping the old certificate: " + error);
        }
        lbserver::NotifyServiceManager("READY=1");
    }
}

// The settings a game needs to reach this service: at the public address when one is given, else
// at the one it listens on.
lbserver::ClientSettings SettingsFile(const lbserver::ServiceOptions& options, const std::string& hostPort,
                                      const lbserver::Codes& codes) {
    const lbserver::PublicUrl url = options.publicUrl.value_or(lbserver::PublicUrl{options.Secure(), hostPort});
    lbserver::ClientSettings settings =
        lbserver::SettingsFor(url, codes, options.verifierPath.empty() ? "" : lbserver::kVerifiedPrefix);
    // Made absolute because the game may read the settings from another working directory than the
    // service's.
    if (options.Secure()) settings.caFile = std::filesystem::absolute(options.certPath).string();
    return settings;
}

lbserver::HttpServerOptions TransportOptions(const lbserver::ServiceOptions& options,
                                             lbserver::TlsCertificate* certificate) {
    // `certificate` is null without TLS and is not owned by the result. main declares it before
    // the server, so it is destroyed after the server that uses it.
    lbserver::HttpServerOptions transport;
    transport.host = options.host;
    transport.port = options.port;
    transport.threads = options.threads;
    transport.listenBacklog = options.listenBacklog;
    transport.maxConnections = options.maxConnections;
    transport.connections.headerTimeout = Milliseconds(options.headerTimeout);
    transport.connections.bodyTimeout = Milliseconds(options.bodyTimeout);
    transport.connections.maxPerAddress = options.maxPerAddress;
    transport.unbounded = options.proxies;
    transport.tls = certificate;
    transport.tlsPriorities = options.tlsPriorities;
    return transport;
}

// The verified board's workers on a shared PostgreSQL board, with no HTTP: they take the replays
// other instances queued until SIGTERM or SIGINT.
int VerifyOnly(lbserver::ServiceOptions& options, const sigset_t& stopSignals) {
    // Declaration order sets the teardown: the verified board goes first, then its store, then the
    // board store that opened it.
    const std::unique_ptr<lbserver::BoardStore> store = lbserver::OpenBoardStore(options.db);
    // A temporary Verifier asks the program for its version once, before the board's workers get
    // their options; the answer is empty when the program gives none.
    options.verified.build = lbserver::Verifier(options.verified.verifier).BuildIdentity();
    // The lambda holds its own copy of the database location, so it does not depend on `options`
    // staying alive or unchanged.
    options.verified.openDaily = [db = options.db] { return lbserver::OpenDailyStore(db); };
    const std::unique_ptr<lbserver::VerifiedStore> verifiedStore = store->OpenVerifiedStore();
    lbserver::VerifiedBoard verified(*verifiedStore, options.verified);
    std::printf("rollguard-leaderboard verifying, serving no HTTP\n");
    // stdout is fully buffered when it is not a terminal, so a supervisor reading the line would
    // not see it without the flush.
    std::fflush(stdout);
    lbserver::WriteLog(lbserver::LogLevel::Info, "verifying the board's queue with " +
                                                     std::to_string(options.verified.workers) + " workers, no HTTP");
    lbserver::NotifyServiceManager("READY=1");
    const int signal = WaitForStop(stopSignals, nullptr);
    lbserver::WriteLog(lbserver::LogLevel::Info, std::string(signal == SIGINT ? "SIGINT" : "SIGTERM") + ", stopping");
    lbserver::NotifyServiceManager("STOPPING=1");
    verified.Stop();  // The games being verified are killed; their replays wait for another worker.
    lbserver::WriteLog(lbserver::LogLevel::Info, "stopped");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Handled before signals are blocked and the umask is set, so admin commands begin with the
    // signal mask and umask they were started with.
    if (argc >= 2 && std::string(argv[1]) == "admin") return lbserver::RunAdmin(argc, argv);

    // Blocked in every thread; the main thread waits for them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGHUP);
    // This must come before the first thread starts, since new threads inherit the mask. A thread
    // with SIGTERM unblocked could receive it and end the process without the orderly stop.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the client has closed then fails with EPIPE instead of killing the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
    ::umask(0077);  // The database holds the codes: every file made here is private.
    RaiseFileLimit();

    lbserver::ServiceOptions options;
    if (const auto status = lbserver::ParseServiceOptions(argc, argv, options, std::cout, std::cerr)) {
        return *status;
    }

    try {
        if (options.verifyOnly) return VerifyOnly(options, stopSignals);
        // A SQLite file serves one instance; PostgreSQL is shared by design.
        const int lockFd = lbserver::IsPostgresUrl(options.db) ? -1 : LockDatabase(options.db);
        const std::unique_ptr<lbserver::BoardStore> store = lbserver::OpenBoardStore(options.db);
        const std::unique_ptr<lbserver::RequestLimits> limits = store->MakeLimits(options.limitRules);
        lbserver::Board board(*store, options.maxRows, options.maxStoredRows);
        lbserver::WebOptions web;
        if (!options.webRoot.empty()) web.files = std::make_shared<const lbserver::StaticFiles>(options.webRoot);
        web.allowedOrigins = options.allowedOrigins;
        web.secure = options.Secure();
        web.publicUrl = options.publicUrl;
        lbserver::Service service(*store, board, *limits, options.proxies, lbserver::Service::SteadyNow, web);
        std::unique_ptr<lbserver::VerifiedStore> verifiedStore;
        std::unique_ptr<lbserver::VerifiedBoard> verified;
        if (!options.verifierPath.empty()) {
            // The game's build, so that replays of another are refused before they are queued.
            options.verified.build = lbserver::Verifier(options.verified.verifier).BuildIdentity();
            options.verified.openDaily = [db = options.db] { return lbserver::OpenDailyStore(db); };
            verifiedStore = store->OpenVerifiedStore();
            verified = std::make_unique<lbserver::VerifiedBoard>(*verifiedStore, options.verified);
            // The service gets a plain pointer; ownership stays with main.
            service.OfferVerifiedBoard(verified.get());
        }

        std::unique_ptr<lbserver::TlsCertificate> certificate;
        if (options.Secure()) {
            certificate = std::make_unique<lbserver::TlsCertificate>(options.certPath, options.keyPath);
            std::string error;
            // At startup an unusable certificate is fatal. On SIGHUP the same failure is only
            // logged, because a working certificate is then already loaded.
            if (!certificate->Reload(error)) throw std::runtime_error(error);
        }
        lbserver::HttpServer server(service, TransportOptions(options, certificate.get()));
        service.SetClosedConnections([&server]() -> std::vector<std::pair<std::string, std::uint64_t>> {
            return {{"timeout", server.TimedOut()},
                    {"address_bound", server.RefusedForBound()},
                    {"capacity", server.ClosedForRoom()}};
        });
        // The port is asked of the server, which therefore has to be built first; the URL and the
        // client settings depend on it.
        const std::string hostPort = UrlHost(options.host) + ":" + std::to_string(server.Port());
        const std::string url = std::string(options.Secure() ? "https://" : "http://") + hostPort + "/lb/";
        if (!options.settingsPath.empty()) {
            const bool written =
                lbserver::WriteClientSettings(options.settingsPath, SettingsFile(options, hostPort, store->GetCodes()));
            lbserver::WriteLog(lbserver::LogLevel::Info, "client settings " + options.settingsPath +
                                                             (written ? " written" : " unchanged, left as they are"));
        }

        std::printf("rollguard-leaderboard listening on %s\n", url.c_str());
        std::fflush(stdout);
        lbserver::WriteLog(lbserver::LogLevel::Info, "listening on " + url);
        lbserver::NotifyServiceManager("READY=1");
        const int signal = WaitForStop(stopSignals, certificate.get());
        lbserver::WriteLog(lbserver::LogLevel::Info,
                           std::string(signal == SIGINT ? "SIGINT" : "SIGTERM") + ", stopping");
        lbserver::NotifyServiceManager("STOPPING=1");
        // No new connections; the adds queued are committed and answered, then every connection closes.
        server.StopListening();
        // Comes after listening has ended and before server.Stop, which closes the connections the
        // pending answers still need.
        board.Stop();
        if (verified) verified->Stop();  // The games being verified are killed; their replays wait for the next start.
        server.Stop();
        // The lock descriptor is -1 on PostgreSQL. After an exception it is not closed here, and
        // the end of the process releases the lock.
        if (lockFd >= 0) ::close(lockFd);
        lbserver::WriteLog(lbserver::LogLevel::Info, "stopped");
        return 0;
    } catch (const std::exception& e) {
        lbserver::WriteLog(lbserver::LogLevel::Error, e.what());
        return 1;
    }
}
