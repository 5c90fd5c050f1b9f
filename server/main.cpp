// rollguard-leaderboard: a self-hosted leaderboard service for the game's online Top 100.

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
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
#include "HttpServer.h"
#include "Service.h"
#include "SystemdNotify.h"
#include "TlsCertificate.h"
#include "TrustedProxies.h"
#include "UsageExit.h"
#include "VerifiedBoard.h"
#include "VerifiedStore.h"
#include "Version.h"

namespace {

struct ListenAddress {
    std::string host;  // As given to bind, without brackets.
    int port = 0;
};

// "ADDR:PORT" or "[IPV6]:PORT".
std::optional<ListenAddress> ParseListen(const std::string& text) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return std::nullopt;
    std::string host = text.substr(0, colon);
    if (host.front() == '[') {
        if (host.back() != ']' || host.size() < 3) return std::nullopt;
        host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string::npos) {
        return std::nullopt;
    }
    const std::string portText = text.substr(colon + 1);
    if (portText.size() > 5 || portText.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    const int port = std::stoi(portText);
    if (port > 65535) return std::nullopt;
    return ListenAddress{host, port};
}

// The address a client on this machine reaches the service by.
std::string UrlHost(const std::string& host) {
    if (host == "0.0.0.0" || host.empty()) return "127.0.0.1";
    if (host == "::") return "[::1]";
    if (host.find(':') != std::string::npos) return "[" + host + "]";
    return host;
}

// Held for the life of the process so a second service cannot share the database.
int LockDatabase(const std::string& dbPath) {
    const std::string lockPath = dbPath + ".lock";
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot open " + lockPath);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        throw std::runtime_error("another rollguard-leaderboard is using " + dbPath);
    }
    return fd;
}

// Every connection is a descriptor: take all the kernel allows this process.
void RaiseFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

std::chrono::milliseconds Milliseconds(double seconds) {
    return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
}

// Serves SIGHUP (reloads the certificate) until SIGTERM or SIGINT comes; that signal.
int WaitForStop(const sigset_t& signals, lbserver::TlsCertificate* certificate) {
    for (;;) {
        int signal = 0;
        if (sigwait(&signals, &signal) != 0) continue;
        if (signal != SIGHUP) return signal;
        std::string error;
        if (!certificate) {
            std::fprintf(stderr, "rollguard-leaderboard: SIGHUP, nothing to reload without TLS\n");
        } else if (certificate->Reload(error)) {
            std::fprintf(stderr, "rollguard-leaderboard: SIGHUP, TLS certificate and key reloaded\n");
        } else {
            std::fprintf(stderr, "rollguard-leaderboard: SIGHUP, keeping the old certificate: %s\n", error.c_str());
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "admin") return lbserver::RunAdmin(argc, argv);

    // Blocked in every thread; the main thread waits for them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    ::umask(0077);  // The database holds the codes: every file made here is private.
    RaiseFileLimit();

    CLI::App app{
        "Self-hosted leaderboard service for Rollguard's online Top 100.\n"
        "`rollguard-leaderboard admin --help` lists the operator's commands."};
    app.set_version_flag("--version", std::string("rollguard-leaderboard ") + ROLLGUARD_VERSION);
    std::string listen;
    std::string dbPath;
    std::string settingsPath;
    std::string certPath;
    std::string keyPath;
    int maxRows = 1000;
    int maxStoredRows = 0;
    // Half the CPUs for the event loops: the rest is for the kernel's network work, which takes as
    // much CPU as the loops do, and the board's writer. Measured on loopback against nginx, 15
    // CPUs: 7 or 8 loops 1.04-1.10x nginx's fetches at 64 connections, 16 loops 0.85x.
    int threads = static_cast<int>(std::max(2u, std::thread::hardware_concurrency() / 2));
    double headerTimeout = 10;
    double bodyTimeout = 30;
    int perAddress = 64;
    int maxConnections = 16384;
    int backlog = 4096;
    lbserver::LimitRules limitRules;
    std::vector<std::string> proxyRanges;
    std::string webRoot;
    std::vector<std::string> allowedOrigins;
    app.add_option("--listen", listen, "ADDR:PORT to listen on; port 0 picks a free port")->required();
    app.add_option("--db", dbPath,
                   "SQLite database file (created when missing; an empty or damaged file is refused) "
                   "or a postgresql:// URL")
        ->required();
    app.add_option("--client-settings", settingsPath, "write a game settings file pointing at this service");
    auto* cert = app.add_option("--tls-cert", certPath, "PEM certificate: serve HTTPS")->check(CLI::ExistingFile);
    auto* key = app.add_option("--tls-key", keyPath, "PEM private key of the certificate")->check(CLI::ExistingFile);
    cert->needs(key);
    key->needs(cert);
    app.add_option("--max-rows", maxRows, "most rows in a reply")->check(CLI::Range(1, 1000000));
    app.add_option("--max-stored-rows", maxStoredRows, "keep at most this many best rows; 0: all")
        ->check(CLI::Range(0, 100000000));
    app.add_option("--add-rate", limitRules.addsPerSecond, "adds per second allowed per client address; 0: no limit")
        ->check(CLI::Range(0.0, 1e6));
    app.add_option("--add-burst", limitRules.addBurst, "adds a client address may make at once (default: 10)")
        ->check(CLI::Range(1.0, 1e6));
    app.add_option("--trusted-proxy", proxyRanges,
                   "CIDR of a proxy whose X-Forwarded-For names the client (repeatable)");
    app.add_option(
           "--web-root", webRoot,
           "serve this folder's files at / and the page's settings at " + std::string(lbserver::kPageSettingsPath))
        ->check(CLI::ExistingDirectory);
    app.add_option("--allow-origin", allowedOrigins,
                   "an origin (scheme://host[:port]) allowed to call the API from "
                   "a page elsewhere (repeatable)");
    app.add_option("--threads", threads,
                   "event-loop threads, each serving its share of the connections (default: half the CPUs, at least 2)")
        ->check(CLI::Range(1, 1024));
    app.add_option("--header-timeout", headerTimeout,
                   "SECONDS a connection may take to send a request head (TLS handshake included), counted "
                   "from its opening or its previous answer; then it is closed (default: 10)")
        ->check(CLI::Range(0.05, 3600.0));
    app.add_option("--body-timeout", bodyTimeout,
                   "SECONDS from a request's head to its answer sent (any body read, the answer written); "
                   "then the connection is closed (default: 30)")
        ->check(CLI::Range(0.05, 3600.0));
    app.add_option("--max-connections-per-address", perAddress,
                   "open connections allowed from one client address, more are closed at once; a "
                   "--trusted-proxy has no bound; 0: no bound (default: 64)")
        ->check(CLI::Range(0, 1000000));
    app.add_option("--max-connections", maxConnections, "open connections in all (default: 16384)")
        ->check(CLI::Range(1, 1000000));
    app.add_option("--listen-backlog", backlog,
                   "connections the kernel may hold before they are taken, up to net.core.somaxconn "
                   "(default: 4096)")
        ->check(CLI::Range(1, 1000000));
    std::string verifierPath;
    lbserver::VerifiedOptions verifiedOptions;
    double verifyBudget = 60;
    int verifyMemoryMb = 4096;
    int queueCapacity = static_cast<int>(verifiedOptions.queueCapacity);
    int maxReplayBytes = static_cast<int>(verifiedOptions.maxReplayBytes);
    auto* verifierOption =
        app.add_option("--verifier", verifierPath,
                       "the game's binary (rollguard): offer the verified board at /verified/v1/, whose every "
                       "entry is a replay this program played again headless")
            ->check(CLI::ExistingFile);
    app.add_option("--verify-workers", verifiedOptions.workers, "replays verified at once (default: 1)")
        ->check(CLI::Range(1, 256))
        ->needs(verifierOption);
    app.add_option("--verify-queue", queueCapacity,
                   "replays waiting for a worker at most; more are refused with 429 (default: 32)")
        ->check(CLI::Range(1, 100000))
        ->needs(verifierOption);
    app.add_option("--verify-budget", verifyBudget,
                   "SECONDS of wall-clock time one replay may take to verify; then the game is killed and the "
                   "replay refused as not verifiable (default: 60)")
        ->check(CLI::Range(1.0, 86400.0))
        ->needs(verifierOption);
    app.add_option("--verify-memory", verifyMemoryMb,
                   "MIB of address space the verifying game may use; 0: no bound (default: 4096)")
        ->check(CLI::Range(0, 1 << 20))
        ->needs(verifierOption);
    app.add_option("--max-replay-bytes", maxReplayBytes, "largest replay accepted (default: 4194304)")
        ->check(CLI::Range(1024, 64 << 20))
        ->needs(verifierOption);
    app.add_option("--tickets-per-hour", verifiedOptions.tickets.issuesPerHour,
                   "verified-board tickets one client address may take per hour, after a burst of 10 "
                   "(default: 120)")
        ->check(CLI::Range(0.01, 1e6))
        ->needs(verifierOption);
    app.add_option("--unstarted-tickets", verifiedOptions.tickets.maxUnstartedPerClient,
                   "tickets one client address may hold not started yet (default: 4)")
        ->check(CLI::Range(1, 100000))
        ->needs(verifierOption);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return lbserver::ExitAfterParseError(app, e);
    }

    const std::optional<ListenAddress> address = ParseListen(listen);
    if (!address) {
        std::fprintf(stderr, "rollguard-leaderboard: --listen wants ADDR:PORT, got '%s'\n", listen.c_str());
        return 2;
    }
    const bool secure = !certPath.empty();
    if (limitRules.addBurst == 0) limitRules.addBurst = 10;
    lbserver::TrustedProxies proxies;
    for (const std::string& range : proxyRanges) {
        if (!proxies.Add(range)) {
            std::fprintf(stderr, "rollguard-leaderboard: --trusted-proxy wants ADDR or ADDR/BITS, got '%s'\n",
                         range.c_str());
            return 2;
        }
    }

    try {
        // A SQLite file serves one instance; PostgreSQL is shared by design.
        const int lockFd = lbserver::IsPostgresUrl(dbPath) ? -1 : LockDatabase(dbPath);
        const std::unique_ptr<lbserver::BoardStore> store = lbserver::OpenBoardStore(dbPath);
        const std::unique_ptr<lbserver::RequestLimits> limits = store->MakeLimits(limitRules);
        lbserver::Board board(*store, maxRows, maxStoredRows);
        lbserver::WebOptions web;
        if (!webRoot.empty()) web.files = std::make_shared<const lbserver::StaticFiles>(webRoot);
        web.allowedOrigins = allowedOrigins;
        web.secure = secure;
        lbserver::Service service(*store, board, *limits, proxies, lbserver::Service::SteadyNow, web);
        std::unique_ptr<lbserver::VerifiedStore> verifiedStore;
        std::unique_ptr<lbserver::VerifiedBoard> verified;
        if (!verifierPath.empty()) {
            verifiedOptions.verifier.program = std::filesystem::absolute(verifierPath).string();
            verifiedOptions.verifier.budget = Milliseconds(verifyBudget);
            verifiedOptions.verifier.memoryBytes = static_cast<std::uint64_t>(verifyMemoryMb) << 20;
            verifiedOptions.queueCapacity = static_cast<size_t>(queueCapacity);
            verifiedOptions.maxReplayBytes = static_cast<size_t>(maxReplayBytes);
            verifiedStore = store->OpenVerifiedStore();
            verified = std::make_unique<lbserver::VerifiedBoard>(*verifiedStore, verifiedOptions);
            service.OfferVerifiedBoard(verified.get());
        }

        std::unique_ptr<lbserver::TlsCertificate> certificate;
        if (secure) {
            certificate = std::make_unique<lbserver::TlsCertificate>(certPath, keyPath);
            std::string error;
            if (!certificate->Reload(error)) throw std::runtime_error(error);
        }
        lbserver::HttpServerOptions transport;
        transport.host = address->host;
        transport.port = address->port;
        transport.threads = threads;
        transport.listenBacklog = backlog;
        transport.maxConnections = maxConnections;
        transport.connections.headerTimeout = Milliseconds(headerTimeout);
        transport.connections.bodyTimeout = Milliseconds(bodyTimeout);
        transport.connections.maxPerAddress = perAddress;
        transport.unbounded = proxies;
        transport.tls = certificate.get();
        lbserver::HttpServer server(service, std::move(transport));
        service.SetClosedConnections([&server]() -> std::vector<std::pair<std::string, std::uint64_t>> {
            return {{"timeout", server.TimedOut()}, {"address_bound", server.RefusedForBound()}};
        });
        const int port = server.Port();
        const std::string hostPort = UrlHost(address->host) + ":" + std::to_string(port);
        const std::string url = std::string(secure ? "https://" : "http://") + hostPort + "/lb/";

        if (!settingsPath.empty()) {
            lbserver::ClientSettings settings;
            settings.baseUrl = "http://" + hostPort + "/lb/";
            settings.secureBaseUrl = "https://" + hostPort + "/lb/";
            settings.useSecure = secure;
            const lbserver::Codes codes = store->GetCodes();
            settings.publicCode = codes.readCode;
            settings.privateCode = codes.writeCode;
            settings.caFile = secure ? std::filesystem::absolute(certPath).string() : "";
            lbserver::WriteClientSettings(settingsPath, settings);
        }

        std::printf("rollguard-leaderboard listening on %s\n", url.c_str());
        std::fflush(stdout);
        lbserver::NotifyServiceManager("READY=1");
        const int signal = WaitForStop(stopSignals, certificate.get());
        std::fprintf(stderr, "rollguard-leaderboard: %s, stopping\n", signal == SIGINT ? "SIGINT" : "SIGTERM");
        lbserver::NotifyServiceManager("STOPPING=1");
        // No new connections; the adds queued are committed and answered, then every connection closes.
        server.StopListening();
        board.Stop();
        if (verified) verified->Stop();  // The games being verified are killed; their replays wait for the next start.
        server.Stop();
        if (lockFd >= 0) ::close(lockFd);
        std::fprintf(stderr, "rollguard-leaderboard: stopped\n");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rollguard-leaderboard: %s\n", e.what());
        return 1;
    }
}
